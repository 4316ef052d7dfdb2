#include "pages/CategoryPage.h"

#include "forms/groups/GroupCreateForm.h"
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
    refreshRun_.setHandler([this] { runListQuery(startedListQuery_); });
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
    takeDialog_ = new TakeQuantityDialog(ctx_, d_, this);
    connect(takeDialog_, &QuantityDialog::quantityConfirmed, this,
            [this] { quantityConfirmed(takeDialog_, takeTarget_, Change::Take); });
    groupRemoval_ = new GroupRemoval(ctx_, d_, this);
    connect(groupRemoval_, &GroupRemoval::groupRemoved, this, [this] { removalPause_.start(); });
    putDialog_ = new PutQuantityDialog(ctx_, d_, this);
    connect(putDialog_, &QuantityDialog::quantityConfirmed, this,
            [this] { quantityConfirmed(putDialog_, putTarget_, Change::Put); });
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
    if (result.error != DbCode::Ok) reportListError(result.error);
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
    ctx_.shared.mesO = texts_.listReceived;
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
    if (definitionsConnection_.open() != DbCode::Ok) {
        for (int code : definitionsConnection_.openErrors()) reportDefinitionsError(code);
        return;
    }
    const QueryResult result = definitionsConnection_.query(definitionsQuery(group));
    if (result.error == Database::NotConnected) return;
    if (!result.rows.isEmpty()) {
        const DbRow& definitions = result.rows.first();
        for (int k = firstParameter_; k <= 10; ++k) splitters_[k - 1].split(definitions.fields.value(k - 1));
        if (anyData(definitions, 0, 9)) ctx_.shared.mesO = texts_.definitionsReceived;
    }
    if (result.error != DbCode::Ok) reportDefinitionsError(result.error);
}

void CategoryPage::reportListError(int code) {
    ctx_.shared.mesO = code == DbCode::NoData ? texts_.listEmpty : fillText(texts_.listError, {QString::number(code)});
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
    case 0:
        // The group editing form opens here with the group's name and definitions.
        break;
    case 1: groupRemoval_->remove(groupNameOfSelectedRow()); break;
    default: break;
    }
}

void CategoryPage::openPartEditForm() {
    extractor_.extract(ParameterCell::parameterCells(selectedRowCells_, d_.variant));
    // The part editing form opens here with the row's cells and the extracted values.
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

QString CategoryPage::statement(Change change, const PartTarget& target, const QString& quantity) const {
    // Value parts have no marking: group and identifier find them.
    const QString where = d_.isValueVariant() ? QStringLiteral("UGR='%3' AND ID=%4")
                                               : QStringLiteral("Nam='%2' AND UGR='%3' AND ID=%4");
    QString mask;
    switch (change) {
    case Change::Take: mask = QStringLiteral("UPDATE %1 SET Val=(Val-%5) WHERE ") + where + QStringLiteral(" AND Val>=%5"); break;
    case Change::Put: mask = QStringLiteral("UPDATE %1 SET Val=(Val+%5) WHERE ") + where; break;
    case Change::Zero: mask = QStringLiteral("UPDATE %1 SET Val=0 WHERE ") + where; break;
    case Change::ClearComment: mask = QStringLiteral("UPDATE %1 SET Comment='-' WHERE ") + where; break;
    case Change::Delete: mask = QStringLiteral("DELETE FROM %1 WHERE ") + where; break;
    }
    return fillSql(mask, {d_.table, target.nam, target.ugr, target.id, quantity});
}

void CategoryPage::changeStep(Change change, const PartTarget& target, const QString& quantity) {
    if (!target.valid) return;
    const QString sql = statement(change, target, quantity);
    openListConnection();
    // Each change runs its own statement, even when two come within the delay.
    auto id = std::make_shared<Clock::TimerId>(0);
    *id = ctx_.clock.schedule(kStatementDelayMs, [this, sql, id] {
        pendingStatements_.erase(*id);
        executeStatement(sql);
    });
    pendingStatements_.insert(*id);
    listRefresh();
}

void CategoryPage::executeStatement(const QString& sql) {
    const ExecResult result = listConnection_.execute(sql);
    if (result.error == Database::NotConnected) return;
    if (!result.ok())
        reportListError(result.error);
    else if (result.affected == 0)
        ctx_.shared.mesO = texts_.listEmpty;  // the part was changed or removed since it was listed
    else
        ctx_.shared.mesO = texts_.changeDone;
}

}  // namespace velmora
