#include "forms/groups/GroupEditForm.h"

#include "forms/groups/DefinitionLoader.h"
#include "forms/groups/ParameterDefinitionBox.h"
#include "forms/groups/ParameterGrid.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/MessageBoxes.h"

#include <QLineEdit>
#include <QPushButton>

namespace velmora {

GroupEditForm::GroupEditForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("GroupEditForm"), groupEditValues(category.category).shown.caption,
                 GroupFormFields::kFormPlace, parent),
      ctx_(ctx),
      texts_(category),
      fields_(*this, ctx.boxes, category, groupEditValues(category.category).shown,
              {category.fixedDefinition1Edit, category.fixedDefinition2Edit}) {
    applyButton_ = fields_.makeActionButton(QStringLiteral("ApplyButton"), QStringLiteral("Внести изменения"),
                                            QStringLiteral("Внести изменения в параметры группы"));
    connect(applyButton_, &QPushButton::clicked, this, &GroupEditForm::applyPressed);
    setTabFollowsLayout({applyButton_});

    // The fixed parameters of the value variant take nothing from the loader.
    loader_ = std::make_unique<DefinitionLoader>();
    const auto typed = [this](int k) { return k >= fields_.grid().first(); };
    connect(loader_.get(), &DefinitionLoader::parameterUsed, this, [this, typed](int k, bool used) {
        if (typed(k)) fields_.grid().setUsed(k, used);
    });
    connect(loader_.get(), &DefinitionLoader::parameterSymbol, this, [this, typed](int k, const QString& text) {
        if (typed(k)) fields_.grid().box(k)->setSymbol(text);
    });
    connect(loader_.get(), &DefinitionLoader::parameterUnit, this, [this, typed](int k, const QString& text) {
        if (typed(k)) fields_.grid().box(k)->setUnit(text);
    });

    saving_ = std::make_unique<GroupEditSaving>(ctx_, category, texts_);
    connect(saving_.get(), &GroupEditSaving::nameTaken, this, &GroupEditForm::highlightName);
    // Written, the save only lets its text be read before the form hides: a
    // name typed and pressed meanwhile could not be saved any more.
    connect(saving_.get(), &GroupEditSaving::outcomeStanding, this, &FormWindow::standUntilHidden);
    // Ended without hiding the form (a refusal, a not-found or error text, the
    // user's "Отмена"), the save leaves it taking input again.
    connect(saving_.get(), &GroupEditSaving::ended, this, &FormWindow::takeInputAgain);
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
    fields_.nameBox()->setText(group.name);
    // Selected, as every form's first field is: a typed name replaces it.
    fields_.nameBox()->selectAll();
    for (int k = fields_.grid().first(); k <= 10; ++k) shown_[k - 1] = fields_.grid().shownDefinition(k);
}

GroupChange GroupEditForm::changeOf(const QString& name) const {
    GroupChange change;
    change.name = name;
    change.definitions = fields_.held;
    bool any = name != group_.name;
    for (int k = fields_.grid().first(); k <= 10; ++k) {
        change.changed[k - 1] = fields_.held[k - 1] != shown_[k - 1];
        any = any || change.changed[k - 1];
    }
    // The value variant's own fixed definitions go with any change of the row.
    for (int k = 1; k < fields_.grid().first(); ++k) change.changed[k - 1] = any;
    return change;
}

void GroupEditForm::highlightName() { paintField(fields_.nameBox(), kInvalidFieldColour); }

void GroupEditForm::applyPressed() {
    // One save at a time: the form takes no input while one talks to the
    // database, and a press that reaches it all the same is ignored.
    if (opening_ == 0 || saving_->isRunning()) return;
    // What follows a box is this press's only while the form was neither
    // pressed nor opened again behind it.
    const int turn = ++turn_;
    const auto ownTurn = [this, turn] { return turn_ == turn; };
    const QString name = fields_.nameBox()->text();
    if (fields_.refusesNameLength(name)) {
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
        fields_.grid().collect(fields_.held, [this, name] {
            if (!saving_->start(group_, changeOf(name))) return;
            savedOpening_ = opening_;
            // Nothing typed or pressed while it talks to the database could reach this save.
            takeNoInput();
        });
    }
    if (ownTurn()) paintField(fields_.nameBox(), kValidFieldColour);
}

}  // namespace velmora
