#pragma once

#include "database/Database.h"
#include "database/WriteTransaction.h"
#include "forms/parts/ListedGroup.h"
#include "platform/Clock.h"
#include "platform/RequestLine.h"
#include "platform/Widgets.h"

#include <QString>

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
struct PartAddValues;
class NumberBox;
class PartAddNominalRow;
class PartAddParameterRow;
class PartAddRatingRow;

// The window in which the user puts parts of one category into stock: a new
// part, or more of one already stored. One form serves all six categories;
// the named variant identifies a part by its marking and group and lets the
// group define all ten parameters, the value variant (Resistors, Capacitors)
// by its nominal, rating and group, with parameters 3 to 10 free.
//
// Control names: "GroupList", "GroupLabel", "QuantityBox", "QuantityLabel",
// "CommentBox", "CommentLabel", "AddButton"; named: "MarkingBox",
// "MarkingLabel"; value: "NominalBox", "NominalLabel", "NominalUnitList",
// "MultiplierLabel", "RatingBox", "RatingLabel"; per parameter k:
// "SymbolLabel<k>", "ParameterBox<k>", "UnitLabel<k>".
//
// Its presses and its openings are requests of one line, each carried out in
// its turn. A press is its checks (with their boxes), then its database
// conversation, which runs to its end with the values that passed the
// checks while the form takes no input. An opening while a press runs brings
// the form to the front at once and reads the group list afresh once the
// press has ended.
class PartAddForm : public FormWindow {
    Q_OBJECT
public:
    static constexpr int kStepMs = 100;        // before each statement
    static constexpr int kResetTicks = 10;     // one parameter row per 1 ms tick
    static constexpr int kQuantityMax = 100000000;
    static constexpr long long kMergeLimit = 10000000;  // stock after adding to a stored part
    static constexpr int kCommentMax = 30;

    PartAddForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);
    ~PartAddForm() override;

    // Entry 0: 0 hides the form. Any other value shows it, reads the group list
    // afresh, greys the parameter rows and forgets the chosen group; what the
    // user typed stays. A press under way goes on to its end first.
    void open(int visible);

    // Whether the definitions of the chosen group have arrived.
    bool groupChosen() const { return groupChosen_; }
    // A press is under way: its checks, then its database conversation, while
    // which the form takes no input.
    bool isStoring() const { return requests_.isRunning(); }
    // The row of parameter k (1..10); none for the nominal and the rating.
    PartAddParameterRow* parameterRow(int k) const { return rows_[std::size_t(k - 1)]; }

    // Texts of the form's boxes and status line (the ones the per-category
    // table does not hold whole).
    QString noGroupText() const;
    QString longMarkingText() const;
    QString groupsMissingText() const;
    QString definitionsMissingText() const;
    QString errorText(int code) const;
    QString notFoundText() const;

    static const QString kEmptyMarkingText;
    static const QString kQuantityText;
    static const QString kEmptyCommentText;
    static const QString kLongCommentText;
    static const QString kMergeLimitText;

private:
    // What passed the checks of one press; the later steps use only this.
    struct Entry {
        QString marking, comment;
        ListedGroup group;
        int quantity = 0;
        double nominal = 0, rating = 0;  // value variant
    };

    void buildNamedControls();
    void buildValueControls();
    void buildParameterRows(int first, int perColumn, int boxTop);
    QLabel* label(const char* name, const QString& text, const QRect& place, bool sizedToText,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

    bool openReported(Database& db, bool withBox);
    // The opening's own steps.
    void load();
    // Reads the group list afresh and forgets the chosen group.
    void reloadGroups();
    void runGroupList();
    void groupPicked();
    void runDefinitions();

    // The steps of a press, each a step of its request.
    void press();
    // The quantity box refused by the limit box.
    void highlightQuantity();
    bool checkLength(QLineEdit* field, qsizetype longest, const QString& emptyText, const QString& longText);
    bool checkQuantity();
    void beginStore();
    void lookUp();
    // The chosen group, and its stored parts identical to the entry (the
    // marking ignoring letter case) with `columns` ("p.ID"); the
    // condition `also` (on "p.<column>") narrows them.
    ListedGroup::Members findIdentical(ReadSteps& steps, const QStringList& columns, const QString& also = {}) const;
    // The value variant's key of an identical part: its nominal and rating,
    // of the columns of `table` (an alias and its dot, or none).
    QString valueKey(const QString& table = {}) const;
    // Keeps the first identical part found (the lowest ID; its columns
    // "Val,ID") for the merge.
    void keepFound(const QueryResult& found);
    void askMerge();
    void prepareMerge();
    void executeMerge();
    void collectParameters();
    // The insert of the entry into `group` (as findIdentical takes it) at `id`.
    QString storeStatement(const QString& group, const QString& id);
    void executeStore();
    // The refusal of a transaction that did not find the group.
    static int refusalFor(const ListedGroup::Found& group);
    // Ends a press whose transaction found the group, or the part, gone or
    // held twice at its ID.
    void endRefused(int refusal);
    // Tells the press's outcome in the status line and its result box.
    void end(const QString& text);
    // The end of a press whose write ran: stored, or its part not found.
    void endStored(bool stored);

    QString markingText() const;
    QString commentText() const;

    AppContext& ctx_;
    const CategoryDescriptor& category_;
    const PartAddValues& values_;
    const bool valueVariant_;
    const int firstRow_;  // first parameter with a row: 1, or 3 in the value variant
    // The string resource of the merge question, looked up once.
    const QString mergeQuestion_;

    QComboBox* groupList_ = nullptr;
    QLineEdit* markingBox_ = nullptr;
    NumberBox* quantityBox_ = nullptr;
    QLineEdit* commentBox_ = nullptr;
    NumberBox* nominalBox_ = nullptr;
    QComboBox* unitList_ = nullptr;
    NumberBox* ratingBox_ = nullptr;
    QPushButton* addButton_ = nullptr;
    std::array<PartAddParameterRow*, 10> rows_{};
    PartAddNominalRow* nominalRow_ = nullptr;
    PartAddRatingRow* ratingRow_ = nullptr;

    Database groupListDb_;
    Database definitionsDb_;
    Database storeDb_;
    Delay groupListDelay_;
    Delay definitionsDelay_;
    // The highlight a press leaves after the stock-limit box; a press paints
    // it at once.
    Delay quantityHighlight_;
    Ticker resetTicker_;
    int resetCounter_ = 0;
    // The presses and the openings, each in its turn.
    RequestLine requests_;

    bool groupChosen_ = false;
    // The running press: what passed its checks, and what it found.
    Entry entry_;
    QString storedId_;  // the part to merge with, its ID as listed
    double storedQuantity_ = 0;
    QStringList storeValues_;
};

}  // namespace velmora
