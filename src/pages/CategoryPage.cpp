#include "pages/CategoryPage.h"

#include "database/StatementMask.h"
#include "format/ParameterCell.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "model/AppContext.h"
#include "model/ListedRow.h"
#include "model/MenuCommand.h"
#include "pages/StockTable.h"
#include "pages/StockTableModel.h"
#include "platform/Widgets.h"
#include "stock/GroupRemoval.h"
#include "stock/PageCoverPanel.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"

#include <QPushButton>

#include <memory>

namespace velmora {

CategoryPage::CategoryPage(AppContext& ctx, const CategoryDescriptor& d, QWidget* parent)
    : PageBase(d.table, d.tabCaption, parent),
      ctx_(ctx),
      d_(d),
      layout_(ListedRow::of(d.variant)),
      texts_(categoryPageTexts(d)),
      reader_(ctx, d, texts_),
      changes_(ctx, d, texts_, reader_.connection()),
      extractor_(d.variant),
      nominalParser_(d),
      ratingParser_(d),
      partsRun_(ctx.clock, kListDelayMs),
      partsSecondRun_(ctx.clock, kSecondRunDelayMs),
      groupsRun_(ctx.clock, kListDelayMs),
      searchRun_(ctx.clock, kSearchDelayMs),
      refreshRun_(ctx.clock, kRefreshDelayMs),
      removalPause_(ctx.clock, kRemovalPauseMs) {
    partsRun_.setHandler([this] {
        // A first run that failed on a lock spares the second run the wait.
        stepLockedOut_ = firstListRun(startedListQuery_);
        partsSecondRun_.start();
        table_->clearRows();
    });
    partsSecondRun_.setHandler([this] { runListQuery(startedListQuery_); });
    groupsRun_.setHandler([this] { runListQuery(startedListQuery_); });
    searchRun_.setHandler([this] { runListQuery(startedListQuery_); });
    refreshRun_.setHandler([this] {
        runListQuery(startedListQuery_);
        keepChangeError();
    });
    removalPause_.setHandler([this] { listRefresh(); });

    setFont(uiFont());
    buildControls();
    buildChildren();
}

CategoryPage::~CategoryPage() {
    for (Clock::TimerId id : pendingStatements_) ctx_.clock.cancel(id);
}

void CategoryPage::buildControls() {
    table_ = new StockTable(texts_.columns, this);
    table_->setObjectName(QStringLiteral("StockTable"));
    table_->setAccessibleName(descriptor().tabCaption);
    table_->setGeometry(10, 10, 850, 445);
    connect(table_, &StockTable::mouseButtonPressed, this, [this](int button) { lastMouseButton_ = button; });
    connect(table_, &StockTable::rowClicked, this, &CategoryPage::rowClicked);

    const auto button = [this](const char* name, const QString& caption, const QString& hint, const QRect& geometry) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setGeometry(geometry);
        b->setFont(uiFont());
        return b;
    };
    searchButton_ = button("SearchButton", texts_.searchCaption, texts_.searchHint, QRect(15, 465, 125, 45));
    putButton_ = button("PutButton", texts_.putCaption, texts_.putHint, QRect(155, 465, 125, 45));
    createGroupButton_ =
        button("CreateGroupButton", texts_.createGroupCaption, texts_.createGroupHint, QRect(300, 465, 125, 45));
    groupsListButton_ =
        button("GroupsListButton", texts_.groupsCaption, texts_.groupsHint, QRect(615, 465, 125, 30));
    partsListButton_ = button("PartsListButton", texts_.partsCaption, texts_.partsHint, QRect(750, 465, 110, 30));

    // The search form and the part adding form open from these two once they exist.
    connect(createGroupButton_, &QPushButton::clicked, this, [this] { groupCreateForm_->open(1); });
    connect(groupsListButton_, &QPushButton::clicked, this, &CategoryPage::showGroupsList);
    connect(partsListButton_, &QPushButton::clicked, this, &CategoryPage::showPartsList);
}

void CategoryPage::buildChildren() {
    cover_ = new PageCoverPanel(this);
    groupCreateForm_ = new GroupCreateForm(ctx_, d_, this);
    searchForm_ = new SearchForm(ctx_, d_, this);
    connect(searchButton_, &QPushButton::clicked, this, [this] { searchForm_->open(1); });
    connect(searchForm_, &SearchForm::searchQuery, this, &CategoryPage::showSearchResult);
    takeDialog_ = new TakeQuantityDialog(ctx_, d_, this);
    connect(takeDialog_, &QuantityDialog::quantityConfirmed, this,
            [this] { quantityConfirmed(takeDialog_, takeTarget_, Change::Take); });
    groupRemoval_ = new GroupRemoval(ctx_, d_, this);
    connect(groupRemoval_, &GroupRemoval::groupRemoved, this, [this] {
        failedChangeText_ = groupRemoval_->failureText();
        stepLockedOut_ = groupRemoval_->lockedOut();
        removalPause_.start();
    });
    putDialog_ = new PutQuantityDialog(ctx_, d_, this);
    connect(putDialog_, &QuantityDialog::quantityConfirmed, this,
            [this] { quantityConfirmed(putDialog_, putTarget_, Change::Put); });
    partEditForm_ = new PartEditForm(ctx_, d_, this);
    connect(partEditForm_, &PartEditForm::partUpdated, this, &CategoryPage::partUpdated);
    groupEditForm_ = new GroupEditForm(ctx_, d_, this);
    connect(groupEditForm_, &GroupEditForm::groupUpdated, this, &CategoryPage::groupUpdated);
    partAddForm_ = new PartAddForm(ctx_, d_, this);
    connect(putButton_, &QPushButton::clicked, this, [this] { partAddForm_->open(1); });
}

// ---- lists

// Both lists deliver the fields of a ListedRow.
QString CategoryPage::partsListQuery() const {
    // Value parts are skipped by a nominal of 0 instead of by their marking.
    const QString mask = d_.isValueVariant()
                             ? QStringLiteral("SELECT %2 FROM %1 WHERE Par1<>0  AND UGR<>'-'  ORDER BY UGR,Par1")
                             : QStringLiteral("SELECT %2 FROM %1 WHERE Nam<>'-' AND UGR<>'-'  ORDER BY UGR,Nam");
    return fillText(mask, {d_.table, ListedRow::partsColumns(d_.variant)});
}

QString CategoryPage::groupsListQuery() const {
    return fillText(QStringLiteral("SELECT %2 FROM GS WHERE UGR='%1'   ORDER BY Nam"),
                    {sqlQuoted(d_.table), ListedRow::groupsColumns()});
}

void CategoryPage::showPartsList() { startList(PartsList, partsListQuery(), partsRun_); }

void CategoryPage::showGroupsList() { startList(GroupsList, groupsListQuery(), groupsRun_); }

void CategoryPage::showSearchResult(const QString& select) {
    startList(PartsList, select, searchRun_);
    // The list of a search whose count failed on a lock does not wait again.
    stepLockedOut_ = searchForm_->countLockedOut();
}

void CategoryPage::startList(int mode, const QString& query, Delay& firstRun) {
    reader_.openConnection();
    // A run still pending for an older list would append rows of the wrong kind.
    cancelPendingRuns();
    startedListQuery_ = query;
    failedChangeText_.clear();
    stepLockedOut_ = false;
    firstRun.start();
    table_->clearRows();
    listMode_ = mode;
}

void CategoryPage::listRefresh() {
    reader_.openConnection();
    table_->reloadRows(layout_.cellOf(ListedRow::IdField));
    // Restarted, not kept: the re-run comes after every change started before it.
    cancelPendingRuns();
    refreshRun_.start();
}

void CategoryPage::partUpdated() { listRefresh(); }

void CategoryPage::groupUpdated() { listRefresh(); }

void CategoryPage::cancelPendingRuns() {
    partsRun_.stop();
    partsSecondRun_.stop();
    groupsRun_.stop();
    searchRun_.stop();
    refreshRun_.stop();
}

void CategoryPage::runListQuery(const QString& query) {
    // The last step of its action: it waits for a lock only if no step before
    // it has, and the next action waits again.
    const bool waits = !stepLockedOut_;
    stepLockedOut_ = false;
    if (query.isEmpty()) return;
    currentListQuery_ = query;
    listedAt_ = ctx_.shared.nextMoment();
    reader_.setLockWaits(waits);
    reader_.read(query, listMode_ == PartsList, *table_->rows());
    reader_.setLockWaits(true);
}

bool CategoryPage::firstListRun(const QString& query) {
    // Its rows are cleared in the same step, so all that is seen of this run is
    // its status text.
    currentListQuery_ = query;
    return reader_.readFirstRow(query, listMode_ == PartsList, *table_->rows());
}

// ---- right click

void CategoryPage::clickTableRow(int button, int row) { table_->clickRow(button, row); }

void CategoryPage::rowClicked(int row) {
    if (lastMouseButton_ != 1) return;
    selectedRowCells_ = table_->rowCells(row);
    Q_ASSERT(selectedRowCells_.size() == layout_.cellCount());
    selectedRowMode_ = listMode_;
    selectedRowListedAt_ = listedAt_;
    if (d_.isValueVariant()) {
        nominalParser_.parse(layout_.cell(selectedRowCells_, ListedRow::NominalField));
        ratingParser_.parse(layout_.cell(selectedRowCells_, ListedRow::RatingField));
    }
    // The request carries the row: what is chosen in its menu acts on these
    // cells, even where keys typed ahead ask for the next row's menu before
    // the choice arrives.
    raisePageEvent(listMode_ == PartsList ? d_.partsMenuRequest : d_.groupMenuRequest,
                   RowMenuRequest{row, selectedRowCells_, listedAt_}.toVariant());
}

std::optional<QString> CategoryPage::groupIdOf(const QStringList& rowCells) const {
    // Whatever the file declares or stores: the group is found by its ID as listed.
    const QString id = layout_.cell(rowCells, ListedRow::IdField);
    if (id.isEmpty()) return std::nullopt;
    return id;
}

// ---- commands

void CategoryPage::startupResult(int result) { cover_->setCoverVisible(result); }

void CategoryPage::pageCommand(int command) {
    // A command belongs to the menu of the row split last; after a switch to
    // the other list it would address a row of the wrong kind.
    if (selectedRowCells_.isEmpty() || selectedRowMode_ != listMode_) return;
    runCommand(listMode_ == PartsList ? PageMenu::Parts : PageMenu::Group, command, selectedRowCells_,
               selectedRowListedAt_);
}

void CategoryPage::menuChoice(const MenuChoice& choice) {
    // The menu and the row come with the choice, so it never reads a row
    // split by a later right click, nor a list of the other kind.
    if (choice.rowCells.size() != layout_.cellCount()) return;
    runCommand(choice.menu, choice.index, choice.rowCells, choice.listedAt);
}

void CategoryPage::runCommand(PageMenu menu, int index, const QStringList& rowCells, std::uint64_t listedAt) {
    const auto chosen = menuCommand(menu, index);
    if (!chosen) return;
    switch (*chosen) {
    case MenuCommand::TakePart: openQuantityDialog(takeDialog_, takeTarget_, rowCells); break;
    case MenuCommand::PutPart: openQuantityDialog(putDialog_, putTarget_, rowCells); break;
    case MenuCommand::EditPart: openPartEditForm(rowCells, listedAt); break;
    case MenuCommand::ZeroStock: changeStep(Change::Zero, changes_.targetOf(rowCells)); break;
    case MenuCommand::ClearComment: changeStep(Change::ClearComment, changes_.targetOf(rowCells)); break;
    case MenuCommand::DeletePart: changeStep(Change::Delete, changes_.targetOf(rowCells)); break;
    case MenuCommand::EditGroup: openGroupEditForm(rowCells, listedAt); break;
    case MenuCommand::RemoveGroup:
        if (const auto id = groupIdOf(rowCells))
            groupRemoval_->remove(*id, layout_.cell(rowCells, ListedRow::GroupField));
        break;
    }
}

void CategoryPage::openPartEditForm(const QStringList& rowCells, std::uint64_t listedAt) {
    const PartTarget target = changes_.targetOf(rowCells);
    if (!target.valid) return;
    extractor_.extract(ParameterCell::parameterCells(rowCells, layout_));
    // The form takes the row whole now; a later right click changes nothing it does.
    PartEditSelection part;
    part.marking = target.nam;
    part.group = target.ugr;
    part.comment = layout_.cell(rowCells, ListedRow::CommentField);
    part.id = target.id;
    part.listedAt = listedAt;
    if (d_.isValueVariant()) {
        // Read back from this row's own cells, not from the row right-clicked last.
        NominalParser nominal(d_);
        nominal.parse(target.nominal);
        RatingParser rating(d_);
        rating.parse(target.rating);
        part.nominal = nominal.nominal();
        part.rating = rating.rating().value_or(QStringLiteral("0"));
    }
    for (int k = extractor_.firstParameter(); k <= 10; ++k) part.values[k - 1] = extractor_.value(k).value_or(QString());
    partEditForm_->open(part);
}

// The form keeps the group as the row shows it now (name, ID, definitions).
void CategoryPage::openGroupEditForm(const QStringList& rowCells, std::uint64_t listedAt) {
    const auto id = groupIdOf(rowCells);
    if (!id) return;
    GroupSnapshot group;
    group.id = *id;
    group.name = layout_.cell(rowCells, ListedRow::GroupField);
    group.listedAt = listedAt;
    // A groups row holds the definitions where a parts row has the parameters
    // (value pages: the first two as the nominal and the rating).
    for (int k = 1; k <= 10; ++k)
        group.definitions[k - 1] = layout_.cell(rowCells, ListedRow::parameterField(k));
    groupEditForm_->open(group);
}

void CategoryPage::openQuantityDialog(QuantityDialog* dialog, PartTarget& target, const QStringList& rowCells) {
    // A row without an ID opens nothing and leaves the dialog with the part it shows.
    const PartTarget chosen = changes_.targetOf(rowCells);
    if (!chosen.valid) return;
    target = chosen;
    dialog->open(target.val);
}

void CategoryPage::quantityConfirmed(QuantityDialog* dialog, const PartTarget& target, Change change) {
    const std::optional<int> quantity = dialog->enteredValue();
    if (!quantity || *quantity < 0) return;
    changeStep(change, target, QString::number(*quantity));
}

void CategoryPage::changeStep(Change change, const PartTarget& target, const QString& quantity) {
    if (!target.valid) return;
    reader_.openConnection();
    // Each change runs its own statement, even when two come within the delay,
    // and only on the connection it was scheduled on. Until it has run, it
    // holds the close; one that failed, or found no connection to run on, stops it.
    const std::uint64_t connection = reader_.connection().generation();
    auto id = std::make_shared<Clock::TimerId>(0);
    auto asked = std::make_shared<UserRequest>(ctx_.shared.requests);
    *id = ctx_.clock.schedule(kStatementDelayMs, [this, change, target, quantity, id, asked, connection] {
        pendingStatements_.erase(*id);
        const std::optional<QString> failure = changes_.run(change, target, quantity, connection);
        if (failure) failedChangeText_ = *failure;
        stepLockedOut_ = changes_.lockedOut();
        if (failure && failure->isEmpty())
            asked->done();
        else
            asked->failed();
    });
    pendingStatements_.insert(*id);
    listRefresh();
}

void CategoryPage::keepChangeError() {
    // The refresh after a failed change must not bury its error under the
    // list's success text.
    if (!failedChangeText_.isEmpty()) ctx_.shared.mesO = failedChangeText_;
    failedChangeText_.clear();
}

}  // namespace velmora
