#pragma once

#include <QObject>

#include <optional>

namespace velmora {

// The views of the search form.
enum class SearchView { CriterionChoice, MarkingPanel, ParameterPanel, CommentPanel };

// Switches the search form between its criterion choice and the panels of
// the three criteria (the value variant offers no marking). It keeps the
// radio states the form sends and which text panel was entered last.
class SearchModeSwitch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The selection states of the three radio buttons after a click.
    void setChoice(bool marking, bool parameters, bool comment);
    // The criterion choice's "Найти": enters the panel of the chosen criterion
    // (nothing before a radio button was clicked).
    void proceed();
    // Opening the form and both "Назад": back to the criterion choice.
    void back();

    // 0 marking, 1 comment: which search the text panels' "Найти" runs;
    // empty before either text panel was entered.
    std::optional<int> textMode() const { return textMode_; }
    SearchView view() const { return view_; }

    // Window heights of the views.
    static constexpr int kChoiceHeight = 165;
    static constexpr int kParameterHeight = 425;
    static constexpr int kTextHeight = 123;

signals:
    // Fired in this order on every change of view.
    void windowHeight(int height);
    void choiceVisible(bool visible);
    void markingPanelVisible(bool visible);
    void textButtonsVisible(bool visible);
    void parameterPanelVisible(bool visible);
    void rowsVisible(bool visible);
    void commentPanelVisible(bool visible);
    // After the parameter panel was entered (every time).
    void parametersEntered();

private:
    void enter(SearchView view);

    std::optional<bool> marking_, parameters_, comment_;
    std::optional<int> textMode_;
    SearchView view_ = SearchView::CriterionChoice;
};

}  // namespace velmora
