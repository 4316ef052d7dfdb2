#pragma once

class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

class ConditionRow;
class NumberBox;

// The controls of one parameter line of the search form. The form owns them;
// the line's row drives them.
struct SearchRowControls {
    QLabel* symbol = nullptr;
    QPushButton* conditionButton = nullptr;
    NumberBox* value = nullptr;
    QWidget* unit = nullptr;  // a label, or the nominal's unit list
    ConditionRow* condition = nullptr;
};

}  // namespace velmora
