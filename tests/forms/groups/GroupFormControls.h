#pragma once

#include "forms/groups/ParameterDefinitionBox.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"
#include "platform/Widgets.h"
#include "support/FormProbes.h"
#include "support/NamedChildren.h"
#include "support/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace velmora::test {

inline const QString kError = QStringLiteral("Ошибка");
inline const QString kTooShort = QStringLiteral("Введите название группы. Не менее 3-х символов ");

// The controls that the group creation and editing forms share, found by name.
class GroupFormControls : public NamedChildren {
public:
    virtual void press() = 0;  // the form's action button

    QLineEdit* nameBox() const { return child<QLineEdit>(QStringLiteral("GroupNameBox")); }
    QCheckBox* checkBox(int k) const { return child<QCheckBox>(QStringLiteral("ParameterCheckBox%1").arg(k)); }
    ParameterDefinitionBox* box(int k) const {
        return child<ParameterDefinitionBox>(QStringLiteral("ParameterDefinitionBox%1").arg(k));
    }
    QLineEdit* symbolBox(int k) const { return box(k)->findChild<QLineEdit*>(QStringLiteral("SymbolBox")); }
    QLineEdit* unitBox(int k) const { return box(k)->findChild<QLineEdit*>(QStringLiteral("UnitBox")); }

    // Ticks parameter k on (as the user does) and types its texts.
    void define(int k, const QString& symbol, const QString& unit) const {
        if (!checkBox(k)->isChecked()) checkBox(k)->click();
        symbolBox(k)->setText(symbol);
        unitBox(k)->setText(unit);
    }

    // The window of a group form, hidden after construction, with its name
    // label and empty name box; returns the label for further checks.
    QLabel* expectWindow(const QString& caption, const QString& nameLabel, const QString& nameTip) const {
        QWidget* f = formWidget();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->windowTitle(), caption);
        EXPECT_FALSE(f->windowIcon().isNull());
        EXPECT_EQ(f->geometry(), QRect(75, 75, 817, 597));
        auto* label = child<QLabel>(QStringLiteral("NameLabel"));
        EXPECT_EQ(label->text(), nameLabel);
        EXPECT_EQ(nameBox()->toolTip(), nameTip);
        EXPECT_EQ(nameBox()->geometry(), QRect(20, 40, 230, 20));
        EXPECT_TRUE(nameBox()->text().isEmpty());
        return label;
    }

    void expectActionButton(const QString& name, const QString& text, const QString& tip) const {
        auto* button = child<QPushButton>(name);
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->toolTip(), tip);
        EXPECT_EQ(button->geometry(), QRect(560, 345, 210, 40));
        EXPECT_EQ(button->font().pointSize(), 12);
    }

    // Presses with `name` typed, which breaks the length limits: the length
    // box, then the name box highlighted.
    void expectNameRefused(ScriptedMessageBoxes& boxes, const QString& name, int longest) {
        nameBox()->setText(name);
        paintField(nameBox(), kValidFieldColour);
        boxes.expect(BoxAnswer::Ok);
        press();
        ASSERT_FALSE(boxes.shown().empty());
        const BoxRequest& box = boxes.shown().back();
        const QString tooLong = QStringLiteral("Допустимая длина имени %1 символов. Исправьте ").arg(longest);
        EXPECT_EQ(box.text, characterCount(name) > longest ? tooLong : kTooShort) << name.toStdString();
        EXPECT_EQ(box.caption, kError);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
        EXPECT_EQ(fieldColour(nameBox()), kInvalidFieldColour) << name.toStdString();
    }

    // The parameter grid as both forms lay it out: from `first` on a check box
    // and a disabled box per parameter, before it the fixed boxes.
    void expectParameterGrid(int first) const {
        QWidget* f = formWidget();
        for (int k = 1; k <= 10; ++k) {
            const QPoint place(40 + 260 * ((k - 1) / 4), 80 + 120 * ((k - 1) % 4));
            const bool typed = k >= first;
            EXPECT_EQ(f->findChild<QCheckBox*>(QStringLiteral("ParameterCheckBox%1").arg(k)) != nullptr, typed) << k;
            EXPECT_EQ(f->findChild<ParameterDefinitionBox*>(QStringLiteral("ParameterDefinitionBox%1").arg(k)) != nullptr,
                      typed) << k;
            EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("FixedDefinitionBox%1").arg(k)) != nullptr, !typed) << k;
            if (!typed) continue;
            EXPECT_EQ(checkBox(k)->geometry(), QRect(place + QPoint(-20, 5), QSize(15, 20)));
            EXPECT_FALSE(checkBox(k)->isChecked());
            EXPECT_EQ(checkBox(k)->toolTip(), QStringLiteral("Включить параметр"));
            EXPECT_EQ(box(k)->geometry(), QRect(place, QSize(210, 100)));
            EXPECT_EQ(box(k)->title(), QStringLiteral("Параметр %1").arg(k));
            EXPECT_FALSE(box(k)->isEnabled());
            EXPECT_EQ(symbolBox(k)->toolTip(), QStringLiteral("Uст,Imax и т.п"));
            EXPECT_EQ(unitBox(k)->toolTip(), QStringLiteral("А,В,Вт,МГц и т.д"));
            EXPECT_EQ(symbolBox(k)->geometry(), QRect(90, 25, 105, 20));
            EXPECT_EQ(unitBox(k)->geometry(), QRect(90, 60, 105, 20));
        }
    }
};

// The checks of one definition box, the same in both forms.
struct BoxCase {
    QString symbol, unit;
    QString message;    // empty: passes
    char symbolColour;  // 'v' valid, 'i' invalid, 'u' untouched
    char unitColour;
};

inline const std::vector<BoxCase> kBoxCases = {
    {"12345", "мА", "", 'v', 'v'},
    {" ", "a b", "", 'v', 'v'},
    {"Uкэ'", "%3", "", 'v', 'v'},
    {"123456", "x", "Допустимая длина символьного обозначения-\r\n5 символов. Исправьте ", 'i', 'u'},
    {"", "123456", "Введите символьое обозначение параметра. \r\nНе менее 1 символа ", 'i', 'u'},
    {"U", "  ab  ", "Допустимая длина единицы измерения-\r\n5 символов. Исправьте ", 'v', 'i'},
    {"U", "", "Введите единицу измерения. \r\nНе менее 1 символа ", 'v', 'i'},
    // A ";" could not be read back from the stored "symbol;unit".
    {"a;b", "c", "Символ \";\" в символьном обозначении\r\nнедопустим. Исправьте ", 'i', 'u'},
    {"U", "В;", "Символ \";\" в единице измерения\r\nнедопустим. Исправьте ", 'v', 'i'},
    // An "=" before a number would be read back in place of the shown value.
    {"x=8", "В", "Символ \"=\" перед числом в символьном\r\nобозначении недопустим. Исправьте ", 'i', 'u'},
    {"U", "x=8", "Символ \"=\" перед числом в единице\r\nизмерения недопустим. Исправьте ", 'v', 'i'},
    {"U", "=-2.5", "Символ \"=\" перед числом в единице\r\nизмерения недопустим. Исправьте ", 'v', 'i'},
    {"U", "a=1 b", "Символ \"=\" перед числом в единице\r\nизмерения недопустим. Исправьте ", 'v', 'i'},
    // An "=" before anything else reads back well.
    {"Uк=", "=Ом", "", 'v', 'v'},
    {"a=b", "x=8.", "", 'v', 'v'},
};

// What a press left of box k's check: its own box (when it refused), its
// colours, its texts as typed, and the name box passed.
inline void expectBoxCheckOutcome(const GroupFormControls& h, const std::vector<BoxRequest>& shown, int k,
                                  const BoxCase& c, const QColor& untouched) {
    if (!c.message.isEmpty()) {
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().text, c.message);
        EXPECT_EQ(shown.front().caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(shown.front().icon, BoxIcon::Warning);
    }
    const auto colour = [&](char which) {
        return which == 'v' ? kValidFieldColour : which == 'i' ? kInvalidFieldColour : untouched;
    };
    EXPECT_EQ(fieldColour(h.symbolBox(k)), colour(c.symbolColour));
    EXPECT_EQ(fieldColour(h.unitBox(k)), colour(c.unitColour));
    EXPECT_EQ(fieldColour(h.nameBox()), kValidFieldColour);  // the name passed either way
    EXPECT_EQ(h.symbolBox(k)->text(), c.symbol);
    EXPECT_EQ(h.unitBox(k)->text(), c.unit);
}

}  // namespace velmora::test
