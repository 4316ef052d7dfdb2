#pragma once

#include "pages/PageBase.h"
#include "model/Category.h"
#include "pages/CategoryPageTexts.h"
#include "pages/PartChanges.h"
#include "pages/StockListReader.h"
#include "format/CellValueExtractor.h"
#include "format/NominalParser.h"
#include "format/RatingParser.h"
#include "platform/Clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

class QPushButton;

namespace velmora {

struct AppContext;
class GroupCreateForm;
class GroupEditForm;
class GroupRemoval;
class PartEditForm;
class PartAddForm;
class PageCoverPanel;
class PutQuantityDialog;
class SearchForm;
class QuantityDialog;
class ListedRow;
class StockTable;
class TakeQuantityDialog;

// The tab page of one category: lists its parts or its groups (read by its
// StockListReader), runs the commands of the parts and group menus on the
// right-clicked row (the changes made by its PartChanges) and opens the
// category's forms and dialogs. One class for all six categories; the
// descriptor decides the variant (named: marking; value: nominal and rating)
// and every text.
//
// Control names: "StockTable", "SearchButton", "PutButton",
// "CreateGroupButton", "GroupsListButton", "PartsListButton".
class CategoryPage : public PageBase {
    Q_OBJECT
public:
    enum ListMode { GroupsList = 0, PartsList = 1 };

    // Delays of the page's steps, in milliseconds.
    static constexpr int kListDelayMs = 100;
    static constexpr int kSecondRunDelayMs = 300;
    static constexpr int kSearchDelayMs = 200;
    static constexpr int kStatementDelayMs = 100;
    static constexpr int kRefreshDelayMs = 1300;
    static constexpr int kRemovalPauseMs = 500;

    CategoryPage(AppContext& ctx, const CategoryDescriptor& d, QWidget* parent = nullptr);
    ~CategoryPage() override;

    // Entry 1: the index of the chosen item of the parts menu (a parts list)
    // or of the group menu (a groups list), as menuCommand() names it, on the
    // row split last.
    void pageCommand(int command) override;
    // Entry 1 as the main window sends a choice: the item of the menu a right
    // click asked for, on the row that click split, whatever the table and
    // the list show now.
    void menuChoice(const MenuChoice& choice) override;
    // Entry 2: 0 the database is there, 1 it is missing (the cover panel shows).
    void startupResult(int result) override;

    // The two list buttons.
    void showPartsList();
    void showGroupsList();
    // A search form's result: a complete SELECT with the columns of the parts
    // list. It becomes the page's list, run 200 ms later and after every change.
    void showSearchResult(const QString& select);
    // Clears the table and runs the current list again 1300 ms later.
    void listRefresh();
    // Exits of the editing forms: the change is made, show the list again.
    void partUpdated();
    void groupUpdated();

    const CategoryDescriptor& descriptor() const { return d_; }
    const CategoryPageTexts& texts() const { return texts_; }
    int listMode() const { return listMode_; }
    const QString& currentListQuery() const { return currentListQuery_; }
    // The cells of the row split last (see ListedRow); empty before.
    const QStringList& selectedRowCells() const { return selectedRowCells_; }
    // Value variant: the nominal and rating read back from the split row.
    const NominalParser& nominalParser() const { return nominalParser_; }
    const RatingParser& ratingParser() const { return ratingParser_; }
    const CellValueExtractor& cellValueExtractor() const { return extractor_; }

    StockTable* table() const { return table_; }
    QPushButton* searchButton() const { return searchButton_; }
    QPushButton* putButton() const { return putButton_; }
    QPushButton* createGroupButton() const { return createGroupButton_; }
    QPushButton* groupsListButton() const { return groupsListButton_; }
    QPushButton* partsListButton() const { return partsListButton_; }
    TakeQuantityDialog* takeDialog() const { return takeDialog_; }
    PutQuantityDialog* putDialog() const { return putDialog_; }
    GroupCreateForm* groupCreateForm() const { return groupCreateForm_; }
    PartEditForm* partEditForm() const { return partEditForm_; }
    GroupEditForm* groupEditForm() const { return groupEditForm_; }
    PartAddForm* partAddForm() const { return partAddForm_; }
    SearchForm* searchForm() const { return searchForm_; }
    PageCoverPanel* coverPanel() const { return cover_; }

    // A click of `button` (0 left, 1 right, 2 middle) on table row `row`, as
    // the mouse would make it.
    void clickTableRow(int button, int row);

    // Reads the page's lists into its table and reports what they met.
    StockListReader& listReader() { return reader_; }

    // The page's two lists.
    QString partsListQuery() const;
    QString groupsListQuery() const;

private:
    using PartTarget = PartChanges::Target;
    using Change = PartChanges::Change;

    void buildControls();
    void buildChildren();

    void rowClicked(int row);
    // The command `index` of `menu` on the row whose cells are `rowCells`,
    // listed at the moment `listedAt`.
    void runCommand(PageMenu menu, int index, const QStringList& rowCells, std::uint64_t listedAt);
    // The ID of a groups row; none when its ID cell holds none.
    std::optional<QString> groupIdOf(const QStringList& rowCells) const;

    void cancelPendingRuns();
    void startList(int mode, const QString& query, Delay& firstRun);
    void runListQuery(const QString& query);
    bool firstListRun(const QString& query);

    void openQuantityDialog(QuantityDialog* dialog, PartTarget& target, const QStringList& rowCells);
    void quantityConfirmed(QuantityDialog* dialog, const PartTarget& target, Change change);
    void changeStep(Change change, const PartTarget& target, const QString& quantity = {});
    void keepChangeError();
    void openPartEditForm(const QStringList& rowCells, std::uint64_t listedAt);
    void openGroupEditForm(const QStringList& rowCells, std::uint64_t listedAt);

    AppContext& ctx_;
    const CategoryDescriptor& d_;
    const ListedRow& layout_;
    const CategoryPageTexts texts_;

    StockListReader reader_;
    PartChanges changes_;
    // The text of a failed change, kept over the refresh that follows it.
    QString failedChangeText_;
    // The step before the pending run of a list failed on another program's
    // lock (a change, the list's first run, the search form's count): the run
    // belongs to the same action and does not wait for it again.
    bool stepLockedOut_ = false;

    int listMode_ = GroupsList;
    QString currentListQuery_;
    QString startedListQuery_;  // the list started last; its runs may still be pending
    QStringList selectedRowCells_;
    int selectedRowMode_ = GroupsList;
    // When the table's rows were read (SharedValues::nextMoment), and when
    // the rows of the one split last were.
    std::uint64_t listedAt_ = 0;
    std::uint64_t selectedRowListedAt_ = 0;
    int lastMouseButton_ = -1;  // none yet: counts as not the right button
    // The part each quantity dialog was opened for.
    PartTarget takeTarget_, putTarget_;

    CellValueExtractor extractor_;
    NominalParser nominalParser_;
    RatingParser ratingParser_;

    Delay partsRun_;
    Delay partsSecondRun_;
    Delay groupsRun_;
    Delay searchRun_;
    Delay refreshRun_;
    Delay removalPause_;
    std::set<Clock::TimerId> pendingStatements_;

    StockTable* table_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* putButton_ = nullptr;
    QPushButton* createGroupButton_ = nullptr;
    QPushButton* groupsListButton_ = nullptr;
    QPushButton* partsListButton_ = nullptr;

    PageCoverPanel* cover_ = nullptr;
    GroupCreateForm* groupCreateForm_ = nullptr;
    SearchForm* searchForm_ = nullptr;
    TakeQuantityDialog* takeDialog_ = nullptr;
    PutQuantityDialog* putDialog_ = nullptr;
    GroupRemoval* groupRemoval_ = nullptr;
    PartEditForm* partEditForm_ = nullptr;
    GroupEditForm* groupEditForm_ = nullptr;
    PartAddForm* partAddForm_ = nullptr;
};

}  // namespace velmora
