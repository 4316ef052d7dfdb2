#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;

namespace velmora {

// The framed symbol-and-unit layout shared by the definition boxes of the group
// forms: a captioned frame with a symbol label and box and a unit label and box.
class DefinitionFrame : public QGroupBox {
    Q_OBJECT
public:
    DefinitionFrame(const QString& objectName, const QString& caption, const QPoint& place,
                    QWidget* parent);

    // Where the box of parameter k stands in a group form: three columns of
    // four rows, filled column by column; its check box sits just left of the
    // caption.
    static QPoint placeOf(int parameter) {
        return {40 + 260 * ((parameter - 1) / 4), 80 + 120 * ((parameter - 1) % 4)};
    }
    static QPoint checkBoxPlaceOf(int parameter) { return placeOf(parameter) + QPoint(-20, 5); }
    // What screen readers call the check box that enables parameter k's box.
    static QString checkBoxName(int parameter) { return QStringLiteral("Параметр %1: включить").arg(parameter); }

    QLineEdit* symbolBox() const { return symbolBox_; }
    QLineEdit* unitBox() const { return unitBox_; }

private:
    QLineEdit* symbolBox_;
    QLabel* symbolLabel_;
    QLineEdit* unitBox_;
    QLabel* unitLabel_;
};

}  // namespace velmora
