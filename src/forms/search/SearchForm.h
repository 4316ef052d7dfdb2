#pragma once

#include "database/Database.h"
#include "forms/search/SearchModeSwitch.h"
#include "platform/Clock.h"
#include "platform/RequestLine.h"
#include "platform/Widgets.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
struct SearchFormValues;
class ConditionRow;
class NominalRow;
class NumberBox;
class ParameterRow;
class RatingRow;

// The window in which the user finds parts of one category: by conditions on
// the parameters of one group, by a piece of the marking (named variant) or
// by a piece of the comment. It counts the matches itself, tells the outcome
// in the status line (and a box when nothing matches), hides when something
// was found, and then hands its page one finished SELECT, which the page
// lists. One form serves all six categories; in the value variant the first
// two parameters are the nominal with its unit and the rating.
//
// Each press of a "Найти" that searches is one request of the form's line,
// and the last press decides: a press replaces a search still waiting for its
// count, and a press the checks refuse leaves nothing of it to run. A press
// while the count's box is open waits for the box and then runs; the search
// that showed the box then hands nothing to the page.
//
// Control names: "MarkingRadio", "ParametersRadio", "CommentRadio",
// "ChoiceFindButton", "GroupLabel", "GroupList", "ParameterBackButton",
// "ParameterFindButton", "MarkingLabel", "MarkingBox", "CommentLabel",
// "CommentBox", "TextFindButton", "TextBackButton", and per parameter k
// "SymbolLabel<k>", "ConditionButton<k>", "ValueBox<k>", "UnitLabel<k>"
// ("NominalUnitList" for the nominal's unit).
class SearchForm : public FormWindow {
    Q_OBJECT
public:
    SearchForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);
    ~SearchForm() override;

    // Entry 0: shows the form (0 hides it) at the criterion choice. Nothing
    // typed or chosen is reset.
    void open(int visible);

    // Delays of the form's steps, in milliseconds.
    static constexpr int kGroupListDelayMs = 100;
    static constexpr int kDefinitionsDelayMs = 100;
    static constexpr int kParameterSearchDelayMs = 300;
    static constexpr int kTextSearchDelayMs = 100;
    static constexpr int kRowResetTicks = 10;

    const SearchModeSwitch& modeSwitch() const { return switch_; }
    // A group with at least one parameter has been chosen and loaded.
    bool groupChosen() const { return groupChosen_; }
    // The comparison of parameter k (1..10) as it goes into the statements.
    QString conditionOf(int k) const;
    // The last count failed on another program's lock: the page's list of
    // the same search does not wait for it again.
    bool countLockedOut() const { return countLockedOut_; }

signals:
    // Exit 0: the finished SELECT of a search, whatever its count found.
    void searchQuery(const QString& select);

private:
    // The two statements of one search, filled at its press.
    struct Statements {
        QString count, result;
    };
    // What differs between the marking and the comment search.
    struct TextSearch {
        QLineEdit* box;
        int longest;
        QString emptyBox, tooLongBox;
        QString dashBox;  // empty: the text "-" is searched like any other
        QString countMask, resultMask;
    };

    void buildChoice();
    void buildParameterPanel();
    void buildTextPanels();
    void buildRows();
    void wireSwitch();

    void radioClicked();
    void parametersEntered();
    void rowResetTick();
    void loadGroupList();
    void groupPicked();
    void loadDefinitions();
    // The steps of a search press: the checks, then its count.
    void checkParameters();
    void parametersPassed();
    void checkText(std::optional<int> mode);
    void markingSearch();
    void commentSearch();
    void startTextSearch(const TextSearch& search);
    void startCount(const Statements& statements, int delayMs);
    bool openSearchConnection();
    void runCount(const Statements& statements);

    void reportError(int code);
    void setStatus(const QString& text);

    AppContext& ctx_;
    const CategoryDescriptor& category_;
    const SearchFormValues& values_;
    const bool valueVariant_;
    const int firstDefinedRow_;  // first parameter a group defines (1, or 3 in the value variant)

    SearchModeSwitch switch_;
    Database groupListConnection_;
    Database definitionsConnection_;
    Database searchConnection_;

    // Statement masks of this category.
    QString parameterCountMask_, parameterResultMask_;
    QString markingCountMask_, markingResultMask_, commentCountMask_, commentResultMask_;

    bool groupChosen_ = false;
    bool countLockedOut_ = false;
    int rowResetCounter_ = 0;
    Delay groupListDelay_;
    Delay definitionsDelay_;
    Ticker rowReset_;
    // The search presses, the latest deciding.
    RequestLine searches_;

    QRadioButton* markingRadio_ = nullptr;
    QRadioButton* parametersRadio_ = nullptr;
    QRadioButton* commentRadio_ = nullptr;
    QPushButton* choiceFindButton_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    QComboBox* groupList_ = nullptr;
    QPushButton* parameterBackButton_ = nullptr;
    QPushButton* parameterFindButton_ = nullptr;
    QLabel* markingLabel_ = nullptr;
    QLineEdit* markingBox_ = nullptr;
    QLabel* commentLabel_ = nullptr;
    QLineEdit* commentBox_ = nullptr;
    QPushButton* textFindButton_ = nullptr;
    QPushButton* textBackButton_ = nullptr;
    QComboBox* nominalUnitList_ = nullptr;

    std::array<ConditionRow*, 10> conditions_{};
    std::array<std::unique_ptr<ParameterRow>, 10> rows_;  // the rows a group defines
    std::unique_ptr<NominalRow> nominalRow_;
    std::unique_ptr<RatingRow> ratingRow_;
};

}  // namespace velmora
