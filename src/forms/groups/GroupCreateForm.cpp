/*
 * Wires the creation form together: the per-category texts configure the window and its fields,
 * and a click on the button becomes a queued request that runs press(). That takes the name,
 * collects the definitions into fields_.held and hands both to the insertion. The insertion shares
 * the request line with the form, and a refused name comes back from it as a highlight on the name
 * box.
 */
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
      fields_(*this, ctx.clock, ctx.boxes, category, groupCreateValues(category.category).shown,
              {category.fixedDefinition1Create, category.fixedDefinition2Create}),
      requests_(ctx.clock, RequestLine::Order::Queue, &ctx.shared.requests) {
    const GroupCreateValues& values = groupCreateValues(category.category);
    addButton_ = fields_.makeActionButton(QStringLiteral("AddButton"), QStringLiteral("Добавить группу"),
                                          QStringLiteral("Создать группу с нужными параметрами"));
    connect(addButton_, &QPushButton::clicked, this, [this] { requests_.submit([this] { press(); }); });
    if (!values.tabInCreationOrder) setTabFollowsLayout({addButton_});

    insertion_ = std::make_unique<GroupInsertion>(ctx, category.table, values.successText, requests_);
    connect(insertion_.get(), &GroupInsertion::nameRefused, this, [this] { fields_.highlightNameLater(); });
    // However the press ended, the form stays open and takes input again.
    requests_.setOnEnd([this] { takeInputAgain(); });
}

// Defined here because the header only declares GroupInsertion, and unique_ptr needs the complete
// type to delete it.
GroupCreateForm::~GroupCreateForm() = default;

void GroupCreateForm::open(int visible) { setShown(visible); }

void GroupCreateForm::highlightName() { fields_.highlightName(); }

void GroupCreateForm::press() {
    const std::optional<QString> name = fields_.pressedName(requests_);
    // Without a name the press stops here: nothing is collected and no insertion starts.
    if (!name) return;
    // The name is captured by value, so the callback keeps its own copy after press() has
    // returned.
    fields_.grid().collect(fields_.held, [this, name] {
        // Nothing typed or pressed while it talks to the database could reach this group.
        takeNoInput();
        insertion_->start(*name, fields_.held);
    });
    if (!pressedAgain()) paintField(fields_.nameBox(), kValidFieldColour);
}

}  // namespace velmora
