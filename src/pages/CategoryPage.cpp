#include "pages/CategoryPage.h"

#include "forms/groups/GroupCreateForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/search/SearchForm.h"
#include "model/AppContext.h"
#include "pages/StockTable.h"
#include "pages/StockTableModel.h"
#include "pages/format/ParameterCell.h"
#include "platform/Text.h"
#include "platform/Widgets.h"
#include "stock/GroupRemoval.h"
#include "stock/PageCoverPanel.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"

#include <QPushButton>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velmora {

namespace {

constexpr int kFieldsPerRow = 15;  // every list query and search result: Nam..Par10, ID

const QString kParameterColumns = QStringLiteral("Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10");

bool anyData(const DbRow& row, int from, int to) {
    for (int i = from; i <= to && i < row.hasData.size(); ++i)
        if (row.hasData.at(i)) return true;
    return false;
}

// Field i of a row as it stands; a short row reads "" there.
QStringView fieldAt(const QStringList& fields, int i) {
    return i < fields.size() ? QStringView(fields.at(i)) : QStringView();
}

bool isWholeNumber(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

CategoryPage::CategoryPage(AppContext& ctx, const CategoryDescriptor& d, QWidget* parent)
    : PageBase(d.table, d.tabCaption, parent),
      ctx_(ctx),
      d_(d),
      texts_(categoryPageTexts(d)),
      firstParameter_(ParameterCell::firstParameter(d.variant)),
      listConnection_(ctx.shared.driverSql),
      definitionsConnection_(ctx.shared.driverSql),
      extractor_(d.variant),
      nominalDisplay_(d),
      nominalParser_(d),
      ratingParser_(d),
      partsRun_(ctx.clock, kListDelayMs),
      partsSecondRun_(ctx.clock, kSecondRunDelayMs),
      groupsRun_(ctx.clock, kListDelayMs),
      searchRun_(ctx.clock, kSearchDelayMs),
      refreshRun_(ctx.clock, kRefreshDelayMs),
      removalPause_(ctx.clock, kRemovalPauseMs) {
    partsRun_.setHandler([this] {
        firstListRun(startedListQuery_);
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

QString CategoryPage::partsListQuery() const {
    if (d_.isValueVariant())
        return fillText(QStringLiteral("SELECT '-',UGR,Val,Comment,(Par1/10),Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,"
                                       "Par10,ID FROM %1 WHERE Par1<>0  AND UGR<>'-'  ORDER BY UGR,Par1"),
                        {d_.table});
    return fillText(QStringLiteral("SELECT Nam,UGR,Val,Comment,%2,ID FROM %1 WHERE Nam<>'-' AND UGR<>'-'  "
                                   "ORDER BY UGR,Nam"),
                    {d_.table, kParameterColumns});
}

QString CategoryPage::groupsListQuery() const {
    return fillSql(QStringLiteral("SELECT '-',Nam,'-','-',%2,ID FROM GS WHERE UGR='%1'   ORDER BY Nam"),
                   {d_.table, kParameterColumns});
}

QString CategoryPage::definitionsQuery(const QString& group) const {
    return fillSql(QStringLiteral("SELECT %3 FROM GS WHERE Nam='%1' AND UGR='%2'"),
                   {group, d_.table, kParameterColumns});
}

void CategoryPage::showPartsList() { startList(PartsList, partsListQuery(), partsRun_); }

void CategoryPage::showGroupsList() { startList(GroupsList, groupsListQuery(), groupsRun_); }

void CategoryPage::showSearchResult(const QString& select) { startList(PartsList, select, searchRun_); }

void CategoryPage::startList(int mode, const QString& query, Delay& firstRun) {
    openListConnection();
    // A run still pending for an older list would append rows of the wrong kind.
    cancelPendingRuns();
    startedListQuery_ = query;
    failedChangeText_.clear();
    firstRun.start();
    table_->clearRows();
    listMode_ = mode;
}

void CategoryPage::listRefresh() {
    openListConnection();
    table_->clearRows();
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

void CategoryPage::releaseFreedMemory(QueryResult& result) {
    // A long list leaves the heap holding the fields it was read into; give
    // that back, so a list of many thousand rows costs only what it shows.
    if (result.rows.size() < kTrimAfterRows) return;
    result.rows = {};
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void CategoryPage::openListConnection() {
    if (listConnection_.open() == DbCode::Ok) return;
    for (int code : listConnection_.openErrors()) reportListError(code);
}

void CategoryPage::runListQuery(const QString& query, bool showRows) {
    if (query.isEmpty()) return;
    currentListQuery_ = query;
    QueryResult result = listConnection_.query(query);
    if (result.error == Database::NotConnected) return;
    const bool parts = listMode_ == PartsList;
    if (showRows) table_->rows()->reserveRows(result.rows.size());
    for (DbRow& row : result.rows) {
        if (showRows) {
            if (parts)
                partRow(row);
            else
                groupRow(row.fields);
        }
        if (anyData(row, 0, kFieldsPerRow - 1)) ctx_.shared.mesO = texts_.listReceived;
        // The fields are in the table now; their memory serves the rows still to come.
        row = DbRow();
    }
    table_->rows()->commit();
    endDefinitionsLookup();
    reportListErrors(result);
    releaseFreedMemory(result);
}

void CategoryPage::firstListRun(const QString& query) {
    // Its rows are cleared in the same step, so all that is seen of this run is
    // its status text: whether the list fails, is empty or holds a row with data.
    currentListQuery_ = query;
    const QueryResult probe = listConnection_.query(fillText(QStringLiteral("SELECT * FROM (%1) LIMIT 1"), {query}));
    if (probe.error == Database::NotConnected) return;
    if (probe.error != DbCode::Ok) {
        reportListError(probe.error);
        return;
    }
    if (!anyData(probe.rows.first(), 0, kFieldsPerRow - 1)) {
        // A bare first row: the whole run decides, as it stands.
        runListQuery(query);
        return;
    }
    // The row's own lookup comes first, as in a whole run; a lookup that cannot
    // be made at all is what every row of the run would report.
    lookUpDefinitions(probe.rows.first().fields.value(1));
    ctx_.shared.mesO = texts_.listReceived;
    endDefinitionsLookup();
    reportListErrors(probe);
}

void CategoryPage::groupRow(const QStringList& f) {
    StockTableModel& out = *table_->rows();
    const auto cell = [&](int field) {
        out.add(fieldAt(f, field));
        out.endCell();
    };
    if (d_.isValueVariant()) {
        // Value pages show the two fixed definitions first and the name third.
        for (int field : {4, 5, 1, 2, 3}) cell(field);
        for (int field = 6; field < kFieldsPerRow; ++field) cell(field);
    } else {
        for (int field = 0; field < kFieldsPerRow; ++field) cell(field);
    }
    out.endRow();
}

void CategoryPage::partRow(const DbRow& row) {
    const QStringList& f = row.fields;
    lookUpDefinitions(f.value(1));
    StockTableModel& out = *table_->rows();
    const auto cell = [&](int field) {
        out.add(fieldAt(f, field));
        out.endCell();
    };
    if (d_.isValueVariant()) {
        out.add(QStringView(nominalDisplay_.format(ParameterCell::shownNumber(f.value(4)))));
        out.endCell();
        ratingParser_.writeRating(out, f.value(5));
        out.endCell();
        for (int field : {1, 2, 3}) cell(field);
    } else {
        for (int field : {0, 1, 2, 3}) cell(field);
    }
    // Parameter k stands at field 3 + k.
    for (int k = firstParameter_; k <= 10; ++k) {
        const DefinitionSplitter& s = splitters_[k - 1];
        ParameterCell::write(out, s.symbolPart(), s.unitPart(), ParameterCell::shownNumber(f.value(3 + k)));
        out.endCell();
    }
    cell(14);
    out.endRow();
}

void CategoryPage::lookUpDefinitions(const QString& group) {
    // Each row is framed by its own group alone; a row whose group has no
    // usable definitions shows its bare values.
    for (DefinitionSplitter& s : splitters_) s.clear();
    // After a failure (a lock held by another program, most likely) the
    // remaining rows go bare instead of each waiting out the lock again.
    if (definitionsFailure_ != DbCode::Ok) return;
    if (!definitionsLookup_) {
        if (definitionsConnection_.open() != DbCode::Ok) {
            for (int code : definitionsConnection_.openErrors()) reportDefinitionsError(code);
            definitionsFailure_ = DbCode::ConnectFailed;
            return;
        }
        const int begun = definitionsConnection_.beginRead();
        if (begun == DbCode::Ok)
            definitionsLookup_ = definitionsConnection_.prepare(fillSql(
                QStringLiteral("SELECT %2 FROM GS WHERE Nam=? AND UGR='%1'"), {d_.table, kParameterColumns}));
        if (begun != DbCode::Ok || !definitionsLookup_->ok()) {
            definitionsFailure_ = begun != DbCode::Ok ? begun : definitionsLookup_->error();
            if (definitionsFailure_ == Database::NotConnected) definitionsFailure_ = DbCode::ConnectFailed;
            reportDefinitionsError(definitionsFailure_);
            return;
        }
    }
    const QueryResult result = definitionsLookup_->run(group);
    if (!result.rows.isEmpty()) {
        const DbRow& definitions = result.rows.first();
        for (int k = firstParameter_; k <= 10; ++k) splitters_[k - 1].split(definitions.fields.value(k - 1));
        if (anyData(definitions, 0, 9)) ctx_.shared.mesO = texts_.definitionsReceived;
    }
    reportDefinitionsErrors(result);
}

void CategoryPage::reportDefinitionsErrors(const QueryResult& result) {
    if (result.fieldErrors > 0) {
        reportDefinitionsError(DbCode::FieldFailed);
        definitionsFieldFailed_ = true;
    }
    if (result.error != DbCode::Ok) reportDefinitionsError(result.error);
    if (result.error != DbCode::Ok && result.error != DbCode::NoData) definitionsFailure_ = result.error;
}

void CategoryPage::endDefinitionsLookup() {
    definitionsLookup_.reset();
    definitionsConnection_.endRead();
    // The list's own success text would hide an unreadable definition and
    // that the rows went bare.
    if (definitionsFieldFailed_) reportDefinitionsError(DbCode::FieldFailed);
    if (definitionsFailure_ != DbCode::Ok) reportDefinitionsError(definitionsFailure_);
    definitionsFieldFailed_ = false;
    definitionsFailure_ = DbCode::Ok;
}

void CategoryPage::reportListError(int code) {
    ctx_.shared.mesO = code == DbCode::NoData ? texts_.listEmpty : fillText(texts_.listError, {QString::number(code)});
}

void CategoryPage::reportListErrors(const QueryResult& result) {
    if (result.fieldErrors > 0) reportListError(DbCode::FieldFailed);
    if (result.error != DbCode::Ok) reportListError(result.error);
}

void CategoryPage::reportDefinitionsError(int code) {
    ctx_.shared.mesO =
        code == DbCode::NoData ? texts_.definitionsEmpty : fillText(texts_.definitionsError, {QString::number(code)});
}

// ---- right click

void CategoryPage::clickTableRow(int button, int row) { table_->clickRow(button, row); }

void CategoryPage::rowClicked(int row) {
    if (lastMouseButton_ != 1) return;
    // The row is split before the menu is asked for, so a menu choice always
    // finds the cells of the row it was chosen on.
    selectedRowCells_ = table_->rowCells(row);
    selectedRowMode_ = listMode_;
    if (d_.isValueVariant()) {
        nominalParser_.parse(selectedRowCells_.value(0));
        ratingParser_.parse(selectedRowCells_.value(1));
    }
    raisePageEvent(listMode_ == PartsList ? d_.partsMenuRequest : d_.groupMenuRequest, row);
}

CategoryPage::PartTarget CategoryPage::partTarget() const {
    const QStringList& c = selectedRowCells_;
    PartTarget t;
    if (d_.isValueVariant()) {
        t.nominal = c.value(0);
        t.rating = c.value(1);
        t.ugr = c.value(2);
        t.val = c.value(3);
        t.id = c.value(13);
    } else {
        t.nam = c.value(0);
        t.ugr = c.value(1);
        t.val = c.value(2);
        t.id = c.value(14);
    }
    // The identifier goes into statements unquoted: only a whole number will do.
    t.valid = isWholeNumber(t.id);
    return t;
}

QString CategoryPage::groupNameOfSelectedRow() const { return selectedRowCells_.value(d_.isValueVariant() ? 2 : 1); }

// ---- commands

void CategoryPage::startupResult(int result) { cover_->setCoverVisible(result); }

void CategoryPage::pageCommand(int command) {
    // A command belongs to the menu of the row split last; after a switch to
    // the other list it would address a row of the wrong kind.
    if (selectedRowCells_.isEmpty() || selectedRowMode_ != listMode_) return;
    if (listMode_ == PartsList) {
        switch (command) {
        case 0: openQuantityDialog(takeDialog_, takeTarget_); break;
        case 1: openQuantityDialog(putDialog_, putTarget_); break;
        case 2: openPartEditForm(); break;
        case 3: changeStep(Change::Zero, partTarget()); break;
        case 4: changeStep(Change::ClearComment, partTarget()); break;
        case 5: changeStep(Change::Delete, partTarget()); break;
        default: break;
        }
        return;
    }
    switch (command) {
    case 0: openGroupEditForm(); break;
    case 1: groupRemoval_->remove(groupNameOfSelectedRow()); break;
    default: break;
    }
}

void CategoryPage::openPartEditForm() {
    const PartTarget target = partTarget();
    if (!target.valid) return;
    extractor_.extract(ParameterCell::parameterCells(selectedRowCells_, d_.variant));
    // The form takes the row whole now; a later right click changes nothing it does.
    PartEditSelection part;
    part.marking = target.nam;
    part.group = target.ugr;
    part.comment = selectedRowCells_.value(d_.isValueVariant() ? 4 : 3);
    part.id = target.id;
    if (d_.isValueVariant()) {
        part.nominal = nominalParser_.nominal();
        part.rating = ratingParser_.rating().value_or(QStringLiteral("0"));
    }
    for (int k = extractor_.firstParameter(); k <= 10; ++k) part.values[k - 1] = extractor_.value(k).value_or(QString());
    partEditForm_->open(part);
}

// The form keeps the group as the row shows it now (name, ID, definitions).
void CategoryPage::openGroupEditForm() {
    const QStringList& c = selectedRowCells_;
    const int idCell = d_.isValueVariant() ? 13 : 14;
    if (!isWholeNumber(c.value(idCell))) return;
    GroupSnapshot group;
    group.id = c.value(idCell).toLongLong();
    group.name = groupNameOfSelectedRow();
    // Value rows hold definitions 1 and 2 in cells 0 and 1, 3..10 in cells 5..12;
    // named rows hold 1..10 in cells 4..13.
    for (int k = 1; k <= 10; ++k)
        group.definitions[k - 1] = d_.isValueVariant() ? c.value(k <= 2 ? k - 1 : k + 2) : c.value(k + 3);
    groupEditForm_->open(group);
}

void CategoryPage::openQuantityDialog(QuantityDialog* dialog, PartTarget& target) {
    target = partTarget();
    if (!target.valid) return;
    dialog->open(target.val);
}

void CategoryPage::quantityConfirmed(QuantityDialog* dialog, const PartTarget& target, Change change) {
    const std::optional<int> quantity = dialog->enteredValue();
    if (!quantity || *quantity < 0) return;
    changeStep(change, target, QString::number(*quantity));
}

namespace {

// The condition on a text column as listed: a field shown as "Error" (empty)
// or "<NULL>" must still reach its row.
QString listedTextCondition(const QString& column, const QString& shown) {
    if (shown == QLatin1String("Error"))
        return fillSql(QStringLiteral("(%1='Error' OR IFNULL(%1,'')='')"), {column});
    if (shown == QLatin1String("<NULL>"))
        return fillSql(QStringLiteral("(%1='<NULL>' OR %1 IS NULL)"), {column});
    return column + QStringLiteral("='") + sqlQuoted(shown) + QLatin1Char('\'');
}

}  // namespace

QString CategoryPage::statement(Change change, const PartTarget& target, const QString& quantity) const {
    // Value parts have no marking: group and identifier find them (the
    // shown nominal and rating are checked before the statement runs).
    QString where = listedTextCondition(QStringLiteral("UGR"), target.ugr) + QStringLiteral(" AND ID=") + target.id;
    if (!d_.isValueVariant())
        where = listedTextCondition(QStringLiteral("Nam"), target.nam) + QStringLiteral(" AND ") + where;
    // A stock never written counts as 0; put is bounded like the dialog.
    QString mask;
    switch (change) {
    case Change::Take:
        mask = QStringLiteral("UPDATE %1 SET Val=(IFNULL(Val,0)-%2) WHERE %4 AND IFNULL(Val,0)>=%2");
        break;
    case Change::Put:
        mask = QStringLiteral("UPDATE %1 SET Val=(IFNULL(Val,0)+%2) WHERE %4 AND IFNULL(Val,0)+%2<=%3");
        break;
    case Change::Zero: mask = QStringLiteral("UPDATE %1 SET Val=0 WHERE %4"); break;
    case Change::ClearComment: mask = QStringLiteral("UPDATE %1 SET Comment='-' WHERE %4"); break;
    case Change::Delete: mask = QStringLiteral("DELETE FROM %1 WHERE %4"); break;
    }
    // The quantity is a checked whole number and the condition is quoted already.
    return fillText(mask, {d_.table, quantity, QString::number(qint64(PutQuantityDialog::kLimit)), where});
}

void CategoryPage::changeStep(Change change, const PartTarget& target, const QString& quantity) {
    if (!target.valid) return;
    const QString sql = statement(change, target, quantity);
    openListConnection();
    // Each change runs its own statement, even when two come within the delay.
    auto id = std::make_shared<Clock::TimerId>(0);
    *id = ctx_.clock.schedule(kStatementDelayMs, [this, target, sql, id] {
        pendingStatements_.erase(*id);
        executeStatement(target, sql);
    });
    pendingStatements_.insert(*id);
    listRefresh();
}

bool CategoryPage::isStillTheShownPart(const PartTarget& target, int& error) {
    error = DbCode::Ok;
    if (!d_.isValueVariant()) return true;  // the marking is in the statement's condition
    // Another instance may have renumbered the identifiers: the part now
    // holding the listed ID must show as the nominal and rating the user saw.
    const QueryResult r = listConnection_.query(fillText(
        QStringLiteral("SELECT (Par1/10),Par2 FROM %1 WHERE %2 AND ID=%3"),
        {d_.table, listedTextCondition(QStringLiteral("UGR"), target.ugr), target.id}));
    if (r.error == DbCode::NoData) return false;
    if (!r.ok()) { error = r.error; return false; }
    const QStringList& f = r.fields(0);
    return nominalDisplay_.format(ParameterCell::shownNumber(f.value(0))) == target.nominal &&
           ratingParser_.ratingText(f.value(1)) == target.rating;
}

void CategoryPage::executeStatement(const PartTarget& target, const QString& sql) {
    if (!listConnection_.isConnected()) return;
    // The check and the change see the same file: nobody writes in between.
    const ExecResult begun = listConnection_.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (begun.error == Database::NotConnected) return;
    int error = begun.error;
    long long affected = 0;
    if (error == DbCode::Ok) {
        if (isStillTheShownPart(target, error)) {
            const ExecResult result = listConnection_.execute(sql);
            error = result.error;
            affected = result.affected;
        }
        listConnection_.execute(error == DbCode::Ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    }
    if (error != DbCode::Ok) {
        reportListError(error);
        failedChangeText_ = ctx_.shared.mesO;
    } else if (affected == 0) {
        // Changed, removed or renumbered since it was listed.
        ctx_.shared.mesO = texts_.listEmpty;
        failedChangeText_ = ctx_.shared.mesO;
    } else {
        ctx_.shared.mesO = texts_.changeDone;
        failedChangeText_.clear();
    }
}

void CategoryPage::keepChangeError() {
    // The refresh after a failed change must not bury its error under the
    // list's success text.
    if (!failedChangeText_.isEmpty()) ctx_.shared.mesO = failedChangeText_;
    failedChangeText_.clear();
}

}  // namespace velmora
