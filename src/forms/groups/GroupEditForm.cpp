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
      fields_(*this, ctx.clock, ctx.boxes, category, groupEditValues(category.category).shown,
              {category.fixedDefinition1Edit, category.fixedDefinition2Edit}),
      requests_(ctx.clock, RequestLine::Order::Queue, &ctx.shared.requests) {
    applyButton_ = fields_.makeActionButton(QStringLiteral("ApplyButton"), QStringLiteral("Внести изменения"),
                                            QStringLiteral("Внести изменения в параметры группы"));
    connect(applyButton_, &QPushButton::clicked, this, [this] {
        if (opened_) requests_.submit([this] { press(); });
    });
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

    saving_ = std::make_unique<GroupEditSaving>(ctx_, category, texts_, requests_);
    connect(saving_.get(), &GroupEditSaving::nameRefused, this, [this] { fields_.highlightNameLater(); });
    // Written, the save only lets its text be read before the form hides: a
    // name typed and pressed meanwhile could not be saved any more.
    connect(saving_.get(), &GroupEditSaving::outcomeStanding, this, &FormWindow::standUntilHidden);
    // The success text is in the status line: the form hides with it, then
    // the page refreshes. Opened again meanwhile, it stays for that opening.
    connect(saving_.get(), &GroupEditSaving::saved, this, [this] {
        if (!askedAgain()) setShown(0);
        emit groupUpdated();
    });
    connect(saving_.get(), &GroupEditSaving::written, this,
            [this](const QString& id, const QString& name, const GroupChange& change) {
                leaveWritten({id, name, change, ctx_.shared.nextMoment()});
            });
    // Ended without hiding the form (a refusal, a not-found or error text, the
    // user's "Отмена"), a request leaves it taking input again. What a save
    // wrote stays for the rows listed before it.
    requests_.setOnEnd([this] {
        writtenRunning_ = false;
        takeInputAgain();
    });
}

GroupEditForm::~GroupEditForm() = default;

void GroupEditForm::open(const GroupSnapshot& group) {
    // A save under way ends first: the form comes to the front now, greyed,
    // and shows the group once that save has ended.
    if (requests_.isRunning()) setShown(1);
    // The group as it was listed at the click, and as the saves written
    // since left it; a save of it that runs writes what this opening then
    // loads (leaveWritten).
    auto opening = std::make_shared<GroupSnapshot>(asWritten(group));
    openings_.push_back(opening);
    requests_.submit([this, opening] {
        std::erase(openings_, opening);
        load(*opening);
        requests_.carriedOut();
    });
    // A save that is written and only keeps its text ends now, with its success.
    saving_->endHold();
}

void GroupEditForm::load(const GroupSnapshot& group) {
    opened_ = true;
    // A highlight the last save left was about another name.
    fields_.dropNameHighlight();
    group_ = group;
    setShown(1);
    loader_->load(group.definitions);
    fields_.nameBox()->setText(group.name);
    // Selected, as every form's first field is: a typed name replaces it.
    fields_.nameBox()->selectAll();
    for (int k = fields_.grid().first(); k <= 10; ++k) shown_[k - 1] = fields_.grid().shownDefinition(k);
}

void GroupEditForm::leaveWritten(Written written) {
    // Opened before the write, the openings in line were listed before it.
    for (const std::shared_ptr<GroupSnapshot>& opening : openings_)
        if (sameGroup(*opening, written)) *opening = writtenInto(written, *opening);
    // A save pressed on the group as the last one left it (its ID, the name
    // it gave) goes on from it; any other starts anew.
    if (!written_.empty() && !(written.id == written_.back().id && written.name == written_.back().change.name))
        written_.clear();
    written_.push_back(std::move(written));
    writtenRunning_ = true;
}

GroupSnapshot GroupEditForm::asWritten(GroupSnapshot group) const {
    for (const Written& w : written_) {
        const bool listedBefore =
            group.listedAt != 0 ? group.listedAt < w.at : writtenRunning_ && &w == &written_.back();
        if (listedBefore && sameGroup(group, w)) group = writtenInto(w, group);
    }
    return group;
}

bool GroupEditForm::sameGroup(const GroupSnapshot& group, const Written& written) {
    return group.id == written.id && group.name == written.name;
}

GroupSnapshot GroupEditForm::writtenInto(const Written& written, GroupSnapshot group) {
    // A groups list shows the name and the definitions as stored.
    group.name = written.change.name;
    for (std::size_t k = 0; k < group.definitions.size(); ++k)
        if (written.change.changed[k]) group.definitions[k] = written.change.definitions[k];
    return group;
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

void GroupEditForm::press() {
    const std::optional<QString> pressed = fields_.pressedName(requests_);
    if (!pressed) return;
    const QString& name = *pressed;
    // The archive group keeps its name, and no group takes it.
    if (name == kArchiveGroup || group_.name == kArchiveGroup) {
        ctx_.boxes.show(QStringLiteral("Эту группу править нельзя"), QStringLiteral("Запрещено"), BoxButtons::Ok,
                        BoxIcon::Error);
        if (!askedAgain()) setShown(0);
    } else {
        // The save writes the group and the name that passed the checks of this press.
        fields_.grid().collect(fields_.held, [this, name] {
            // Nothing typed or pressed while it talks to the database could reach this save.
            takeNoInput();
            saving_->start(group_, changeOf(name));
        });
    }
    if (!askedAgain()) paintField(fields_.nameBox(), kValidFieldColour);
}

}  // namespace velmora
