#include "forms/groups/GroupCreateForm.h"

#include "forms/groups/GroupCreateValues.h"
#include "forms/groups/GroupInsertion.h"
#include "forms/groups/ParameterGrid.h"
#include "model/AppContext.h"
#include "model/Category.h"

#include <QLineEdit>
#include <QPushButton>

namespace velmora {

GroupCreateForm::GroupCreateForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("GroupCreateForm"), groupCreateValues(category.category).shown.caption,
                 GroupFormFields::kFormPlace, parent),
      fields_(*this, ctx.boxes, category, groupCreateValues(category.category).shown,
              {category.fixedDefinition1Create, category.fixedDefinition2Create}) {
    const GroupCreateValues& values = groupCreateValues(category.category);
    addButton_ = fields_.makeActionButton(QStringLiteral("AddButton"), QStringLiteral("Добавить группу"),
                                          QStringLiteral("Создать группу с нужными параметрами"));
    connect(addButton_, &QPushButton::clicked, this, &GroupCreateForm::addPressed);
    if (!values.tabInCreationOrder) setTabFollowsLayout({addButton_});

    insertion_ = std::make_unique<GroupInsertion>(ctx, category.table, values.successText);
    connect(insertion_.get(), &GroupInsertion::nameRefused, this, &GroupCreateForm::highlightName);
    connect(insertion_.get(), &GroupInsertion::ended, this, &FormWindow::takeInputAgain);
}

GroupCreateForm::~GroupCreateForm() = default;

void GroupCreateForm::open(int visible) { setShown(visible); }

void GroupCreateForm::highlightName() { paintField(fields_.nameBox(), kInvalidFieldColour); }

bool GroupCreateForm::isInserting() const { return insertion_->isRunning(); }

void GroupCreateForm::addPressed() {
    insertion_->highlightNow();
    // One group per press: the form takes no input while one is stored, and
    // a press that reaches it all the same is ignored.
    if (insertion_->isRunning()) return;
    // What follows a box is this press's only while no other press came behind it.
    const int press = ++presses_;
    if (fields_.refusesNameLength(fields_.nameBox()->text())) {
        if (press == presses_) highlightName();
        return;
    }
    fields_.grid().collect(fields_.held, [this] { startInsertion(); });
    if (press == presses_) paintField(fields_.nameBox(), kValidFieldColour);
}

void GroupCreateForm::startInsertion() {
    // Nothing typed or pressed while it talks to the database could reach this group.
    takeNoInput();
    insertion_->start(fields_.nameBox()->text(), fields_.held);
}

}  // namespace velmora
