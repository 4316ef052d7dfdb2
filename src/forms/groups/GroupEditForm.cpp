#include "forms/groups/GroupEditForm.h"

#include "forms/groups/DefinitionLoader.h"
#include "forms/groups/FixedDefinitionBox.h"
#include "forms/groups/ParameterDefinitionBox.h"
#include "forms/groups/ParameterGrid.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "model/Records.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

GroupEditForm::GroupEditForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("GroupEditForm"), groupEditValues(category.category).caption,
                 QRect(75, 75, 817, 597), parent),
      ctx_(ctx),
      category_(category),
      values_(groupEditValues(category.category)),
      texts_(category) {
    setWindowIcon(velmora::windowIcon(values_.icon));
    setFont(uiFont(8));
    const bool valueVariant = category.isValueVariant();
    grid_ = new ParameterGrid(ctx_.boxes, this, valueVariant ? kFixedParameters + 1 : 1);

    if (!valueVariant) grid_->addCheckBox(1);
    nameLabel_ = new QLabel(values_.nameLabel, this);
    nameLabel_->setObjectName(QStringLiteral("NameLabel"));
    nameLabel_->setFont(uiFont(8));
    // Sized to its text: never narrower than drawn, never cut.
    QRect labelPlace = values_.nameLabelPlace;
    labelPlace.setWidth(qMax(labelPlace.width(), nameLabel_->sizeHint().width()));
    nameLabel_->setGeometry(labelPlace);
    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("GroupNameBox"));
    nameBox_->setGeometry(20, 40, 230, 20);
    nameBox_->setToolTip(values_.nameTip);
    labelControl(nameLabel_, nameBox_);

    if (valueVariant) {
        for (int k = 1; k <= kFixedParameters; ++k)
            fixedBoxes_[k - 1] =
                new FixedDefinitionBox(k, DefinitionFrame::placeOf(k), values_.fixedShown[k - 1], this);
        held_[0] = category.fixedDefinition1Edit;
        held_[1] = category.fixedDefinition2Edit;
    } else {
        grid_->addBox(1);
    }
    for (int k = qMax(2, grid_->first()); k <= 10; ++k) {
        grid_->addCheckBox(k);
        grid_->addBox(k);
    }

    // The fixed parameters of the value variant take nothing from the loader.
    loader_ = std::make_unique<DefinitionLoader>();
    const auto typed = [this](int k) { return k >= grid_->first(); };
    connect(loader_.get(), &DefinitionLoader::parameterUsed, this, [this, typed](int k, bool used) {
        if (typed(k)) grid_->setUsed(k, used);
    });
    connect(loader_.get(), &DefinitionLoader::parameterSymbol, this, [this, typed](int k, const QString& text) {
        if (typed(k)) grid_->box(k)->setSymbol(text);
    });
    connect(loader_.get(), &DefinitionLoader::parameterUnit, this, [this, typed](int k, const QString& text) {
        if (typed(k)) grid_->box(k)->setUnit(text);
    });

    applyButton_ = new QPushButton(QStringLiteral("Внести изменения"), this);
    applyButton_->setObjectName(QStringLiteral("ApplyButton"));
    applyButton_->setFont(uiFont(12));
    applyButton_->setGeometry(560, 345, 210, 40);
    applyButton_->setToolTip(QStringLiteral("Внести изменения в параметры группы"));
    connect(applyButton_, &QPushButton::clicked, this, &GroupEditForm::applyPressed);
    setTabFollowsLayout({applyButton_});

    saving_ = std::make_unique<GroupEditSaving>(ctx_, category_, texts_);
    connect(saving_.get(), &GroupEditSaving::nameTaken, this, &GroupEditForm::highlightName);
    // Written, the save only lets its text be read before the form hides: a
    // name typed and pressed meanwhile could not be saved any more.
    connect(saving_.get(), &GroupEditSaving::outcomeStanding, this, &FormWindow::standUntilHidden);
    // The success text is in the status line: the form hides with it, then
    // the page refreshes. A save that ends as the form opens again does not
    // hide the new opening.
    connect(saving_.get(), &GroupEditSaving::saved, this, [this] {
        if (savedOpening_ == opening_) setShown(0);
        emit groupUpdated();
    });
}

GroupEditForm::~GroupEditForm() = default;

void GroupEditForm::open(const GroupSnapshot& group) {
    ++opening_;
    ++turn_;
    saving_->cancel();
    group_ = group;
    setShown(1);
    loader_->load(group.definitions);
    nameBox_->setText(group.name);
    // Selected, as every form's first field is: a typed name replaces it.
    nameBox_->selectAll();
    for (int k = grid_->first(); k <= 10; ++k) shown_[k - 1] = grid_->shownDefinition(k);
}

GroupChange GroupEditForm::changeOf(const QString& name) const {
    GroupChange change;
    change.name = name;
    change.definitions = held_;
    bool any = name != group_.name;
    for (int k = grid_->first(); k <= 10; ++k) {
        change.changed[k - 1] = held_[k - 1] != shown_[k - 1];
        any = any || change.changed[k - 1];
    }
    // The value variant's own fixed definitions go with any change of the row.
    for (int k = 1; k < grid_->first(); ++k) change.changed[k - 1] = any;
    return change;
}

void GroupEditForm::highlightName() { paintField(nameBox_, kInvalidFieldColour); }

void GroupEditForm::applyPressed() {
    // One save at a time: a press while the previous one still talks to the
    // database is ignored.
    if (opening_ == 0 || saving_->isRunning()) return;
    // What follows a box is this press's only while the form was neither
    // pressed nor opened again behind it.
    const int turn = ++turn_;
    const auto ownTurn = [this, turn] { return turn_ == turn; };
    const QString name = nameBox_->text();
    const auto length = characterCount(name);
    if (length > category_.groupNameMax || length < category_.groupNameMin) {
        ctx_.boxes.show(length > category_.groupNameMax
                            ? texts_.tooLong
                            : QStringLiteral("Введите название группы. Не менее 3-х символов "),
                        QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        if (ownTurn()) highlightName();
        return;
    }
    // The archive group keeps its name, and no group takes it.
    if (name == kArchiveGroup || group_.name == kArchiveGroup) {
        ctx_.boxes.show(QStringLiteral("Эту группу править нельзя"), QStringLiteral("Запрещено"), BoxButtons::Ok,
                        BoxIcon::Error);
        if (ownTurn()) setShown(0);
    } else {
        // The save writes the name that passed the checks of this press.
        grid_->collect(held_, [this, name] {
            if (saving_->start(group_, changeOf(name))) savedOpening_ = opening_;
        });
    }
    if (ownTurn()) paintField(nameBox_, kValidFieldColour);
}

}  // namespace velmora
