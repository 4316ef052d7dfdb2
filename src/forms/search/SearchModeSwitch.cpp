/*
 * Keeps the search form's current view and announces each change through signals, without touching
 * a control itself. The form reports the radio states through setChoice; proceed and back then
 * choose a view, and both go through enter.
 */
#include "forms/search/SearchModeSwitch.h"

namespace velmora {

void SearchModeSwitch::setChoice(bool marking, bool parameters, bool comment) {
    marking_ = marking;
    parameters_ = parameters;
    comment_ = comment;
}

void SearchModeSwitch::proceed() {
    if (marking_.value_or(false)) enter(SearchView::MarkingPanel);
    if (parameters_.value_or(false)) enter(SearchView::ParameterPanel);
    if (comment_.value_or(false)) enter(SearchView::CommentPanel);
}

void SearchModeSwitch::back() { enter(SearchView::CriterionChoice); }

// The view is stored before the signals, the text mode after them, so a directly connected slot
// sees the new view() but still the old textMode(). parametersEntered comes last, when the panel
// has already been announced.
void SearchModeSwitch::enter(SearchView view) {
    view_ = view;
    const bool text = view == SearchView::MarkingPanel || view == SearchView::CommentPanel;
    emit windowHeight(view == SearchView::CriterionChoice   ? kChoiceHeight
                      : view == SearchView::ParameterPanel ? kParameterHeight
                                                           : kTextHeight);
    emit choiceVisible(view == SearchView::CriterionChoice);
    emit markingPanelVisible(view == SearchView::MarkingPanel);
    emit textButtonsVisible(text);
    emit parameterPanelVisible(view == SearchView::ParameterPanel);
    emit rowsVisible(view == SearchView::ParameterPanel);
    emit commentPanelVisible(view == SearchView::CommentPanel);
    if (view == SearchView::MarkingPanel) textMode_ = 0;
    if (view == SearchView::CommentPanel) textMode_ = 1;
    if (view == SearchView::ParameterPanel) emit parametersEntered();
}

}  // namespace velmora
