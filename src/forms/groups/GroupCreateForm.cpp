#include "forms/groups/GroupCreateForm.h"

#include "database/StatementMask.h"
#include "forms/groups/FixedDefinitionBox.h"
#include "forms/groups/GroupCreateValues.h"
#include "forms/groups/GroupInsertion.h"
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

GroupCreateForm::GroupCreateForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("GroupCreateForm"), groupCreateValues(category.category).caption,
                 QRect(75, 75, 817, 597), parent),
      ctx_(ctx),
      category_(category),
      values_(groupCreateValues(category.category)) {
    setWindowIcon(velmora::windowIcon(values_.icon));
    setFont(uiFont(8));
    const bool valueVariant = category.isValueVariant();
    grid_ = new ParameterGrid(ctx_.boxes, this, valueVariant ? kFixedParameters + 1 : 1);

    if (!valueVariant) grid_->addCheckBox(1);
    nameLabel_ = new QLabel(values_.nameLabel, this);
    nameLabel_->setObjectName(QStringLiteral("NameLabel"));
    nameLabel_->setGeometry(values_.nameLabelLeft, 20, values_.nameLabelWidth, 17);
    nameLabel_->adjustSize();  // sized to its text
    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("GroupNameBox"));
    nameBox_->setGeometry(20, 40, 230, 20);
    nameBox_->setToolTip(values_.nameTip);
    labelControl(nameLabel_, nameBox_);

    if (valueVariant) {
        for (int k = 1; k <= kFixedParameters; ++k)
            fixedBoxes_[k - 1] =
                new FixedDefinitionBox(k, DefinitionFrame::placeOf(k), values_.fixedShown[k - 1], this);
        held_[0] = category.fixedDefinition1Create;
        held_[1] = category.fixedDefinition2Create;
    } else {
        grid_->addBox(1);
    }
    for (int k = qMax(2, grid_->first()); k <= 10; ++k) {
        grid_->addCheckBox(k);
        grid_->addBox(k);
    }

    addButton_ = new QPushButton(QStringLiteral("Добавить группу"), this);
    addButton_->setObjectName(QStringLiteral("AddButton"));
    addButton_->setFont(uiFont(12));
    addButton_->setGeometry(560, 345, 210, 40);
    addButton_->setToolTip(QStringLiteral("Создать группу с нужными параметрами"));
    connect(addButton_, &QPushButton::clicked, this, &GroupCreateForm::addPressed);
    if (!values_.tabInCreationOrder) setTabFollowsLayout({addButton_});

    insertion_ = std::make_unique<GroupInsertion>(ctx_, category.table, values_.successText);
    connect(insertion_.get(), &GroupInsertion::nameRefused, this, &GroupCreateForm::highlightName);
}

GroupCreateForm::~GroupCreateForm() = default;

void GroupCreateForm::open(int visible) { setShown(visible); }

void GroupCreateForm::highlightName() { paintField(nameBox_, kInvalidFieldColour); }

bool GroupCreateForm::isInserting() const { return insertion_->isRunning(); }

QString GroupCreateForm::nameText() const { return nameBox_->text(); }

void GroupCreateForm::addPressed() {
    insertion_->highlightNow();
    // One group per press: a press while the previous one is still storing is ignored.
    if (insertion_->isRunning()) return;
    // What follows a box is this press's only while no other press came behind it.
    const int press = ++presses_;
    const auto length = characterCount(nameText());
    const int longest = category_.groupNameMax;
    if (length > longest || length < category_.groupNameMin) {
        const QString text =
            length > longest
                ? fillText(QStringLiteral("Допустимая длина имени %1 символов. Исправьте "),
                           {QString::number(longest)})
                : QStringLiteral("Введите название группы. Не менее 3-х символов ");
        ctx_.boxes.show(text, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        if (press == presses_) highlightName();
        return;
    }
    grid_->collect(held_, [this] { startInsertion(); });
    if (press == presses_) paintField(nameBox_, kValidFieldColour);
}

void GroupCreateForm::startInsertion() { insertion_->start(nameText(), held_); }

}  // namespace velmora
