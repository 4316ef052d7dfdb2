/*
 * Builds a fixed-size group box with two captioned line edits, one for a symbol and one for a
 * unit. The constructor places everything by absolute geometry, and the widgets are children of
 * the box, so Qt deletes them with it.
 */
#include "forms/groups/DefinitionFrame.h"

#include "platform/Widgets.h"

#include <QLabel>
#include <QLineEdit>

namespace velmora {

namespace {

QLabel* makeLabel(const QString& name, const QString& text, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(uiFont(8));
    // Lets a caption run over several lines in its narrow label.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QLineEdit* makeEdit(const QString& name, const QRect& geometry, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFont(uiFont(8));
    edit->setGeometry(geometry);
    return edit;
}

}  // namespace

DefinitionFrame::DefinitionFrame(const QString& objectName, const QString& caption,
                                 const QPoint& place, QWidget* parent)
    : QGroupBox(caption, parent) {
    setObjectName(objectName);
    setFont(uiFont(8));
    setGeometry(QRect(place, QSize(210, 100)));
    // Positions are relative to the box. Qt's default tab order follows creation, so the symbol
    // edit comes before the unit edit.
    symbolBox_ = makeEdit(QStringLiteral("SymbolBox"), QRect(90, 25, 105, 20), this);
    symbolLabel_ = makeLabel(QStringLiteral("SymbolLabel"), QStringLiteral("Символьное обозначение"),
                             QRect(5, 20, 75, 30), this);
    // Child names repeat in each frame, so a lookup by name has to start from the frame meant.
    unitBox_ = makeEdit(QStringLiteral("UnitBox"), QRect(90, 60, 105, 20), this);
    unitLabel_ = makeLabel(QStringLiteral("UnitLabel"), QStringLiteral("Единицы измерения"),
                           QRect(5, 55, 75, 32), this);
    // The caption tells the parameters' boxes apart for screen readers.
    labelControl(symbolLabel_, symbolBox_, caption + QStringLiteral(": обозначение"));
    labelControl(unitLabel_, unitBox_, caption + QStringLiteral(": единица"));
}

}  // namespace velmora
