#include "AppTestSupport.h"

#include "app/SettingsPage.h"
#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "pages/CategoryPage.h"
#include "pages/StockTable.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/StockRows.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// What a screen reader hears as the control's name.
QString spokenName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The labels a screen reader reads the control "labelled by".
QList<QWidget*> labelsOf(QWidget* w) {
    QList<QWidget*> labels;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) return labels;
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
        if (other && other->object() && other->object()->isWidgetType())
            labels << static_cast<QWidget*>(other->object());
    return labels;
}

// Every window a category page owns, by the name of its kind.
std::vector<std::pair<QString, QWidget*>> formsOf(CategoryPage* page) {
    return {{QStringLiteral("part adding"), page->partAddForm()},
            {QStringLiteral("part editing"), page->partEditForm()},
            {QStringLiteral("group creation"), page->groupCreateForm()},
            {QStringLiteral("group editing"), page->groupEditForm()},
            {QStringLiteral("search"), page->searchForm()},
            {QStringLiteral("taking"), page->takeDialog()},
            {QStringLiteral("putting"), page->putDialog()}};
}

CategoryPage* pageOf(Shell& s, Category c) { return static_cast<CategoryPage*>(s.window->categoryPage(c)); }

template <typename T>
T* child(QWidget* window, const QString& name) {
    return window->findChild<T*>(name);
}

class AccessibleNames : public ::testing::Test {
protected:
    AccessibleNames() : s(true, false) {}
    void SetUp() override {
        // Every category has a group of ten parameters and one part in it.
        int id = 100;
        for (int c = 0; c < 6; ++c) {
            const CategoryDescriptor& d = descriptor(static_cast<Category>(c));
            QStringList defs;
            for (int k = 1; k <= 10; ++k) defs << QStringLiteral("Uобр%1;мкА").arg(k);
            if (d.isValueVariant()) {
                defs[0] = d.fixedDefinition1Create;
                defs[1] = d.fixedDefinition2Create;
            }
            insertGroup(s.env, id, kGroup, d.table, defs);
            insertPart(s.env, d.table, id, d.isValueVariant() ? QStringLiteral("-") : QStringLiteral("КР1533ЛА3"),
                       kGroup, 7, QStringLiteral("«склад» ⚡"), {QStringLiteral("4700"), QStringLiteral("0.25")});
            ++id;
        }
        s.start();
        s.window->show();
    }
    void settle() { s.env.clock.advance(2000); }

    // The group chosen in a form's group list, as a user picks it.
    void pickGroup(QWidget* form) {
        auto* groups = child<QComboBox>(form, QStringLiteral("GroupList"));
        ASSERT_NE(groups, nullptr);
        ASSERT_GT(groups->count(), 0);
        groups->setCurrentIndex(groups->findText(kGroup));
        emit groups->activated(groups->currentIndex());
        settle();
    }

    const QString kGroup = QStringLiteral("Стабилитроны «Д814»");
    Shell s;
};

// What a screen reader needs of every window: each edit box, drop-down list
// and captionless button has a name, and no two in one window share it.
TEST_F(AccessibleNames, everyBoxListAndCaptionlessButtonOfEveryWindowHasItsOwnName) {
    std::vector<std::pair<QString, QWidget*>> windows = {{QStringLiteral("main window"), s.window.get()}};
    for (int c = 0; c < 6; ++c)
        for (const auto& [kind, form] : formsOf(pageOf(s, static_cast<Category>(c))))
            windows.emplace_back(descriptor(static_cast<Category>(c)).table + QLatin1Char(' ') + kind, form);
    int named = 0;
    for (const auto& [where, window] : windows) {
        QSet<QString> seen;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // The program names each of its own controls; Qt's inner parts
            // (a list's edit, the table's corner) are not the user's to reach.
            if (w->window() != window || w->objectName().isEmpty()) continue;
            auto* button = qobject_cast<QAbstractButton*>(w);
            const bool box = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
            if (!box && !(button && button->text().isEmpty())) continue;
            // Over AT-SPI a list is named by its shown item; its label is its
            // relation, or its own name where no label stands by it.
            QString name = spokenName(w);
            if (qobject_cast<QComboBox*>(w)) {
                const QList<QWidget*> labels = labelsOf(w);
                name = labels.isEmpty() ? w->accessibleName() : spokenName(labels.first());
            }
            const QString control = where + QStringLiteral(" / ") + w->objectName();
            EXPECT_FALSE(name.trimmed().isEmpty()) << control.toStdString();
            EXPECT_FALSE(seen.contains(name)) << control.toStdString() << " repeats " << name.toStdString();
            seen.insert(name);
            ++named;
        }
    }
    // The settings page's two paths, and per category at least the quantity
    // boxes, the group forms' name boxes and 3 x 8 parameter controls.
    EXPECT_GE(named, 2 + 6 * (2 + 2 * (1 + 24)));
}

// The names themselves, per form kind, in all six categories.
TEST_F(AccessibleNames, eachControlIsNamedAfterItsCaption) {
    struct Case {
        const char* form;
        const char* control;
        const char* label;  // the caption it is read "labelled by", if any
        QString name;       // empty: the caption's own text
    };
    const QString m = QStringLiteral("Маркировка"), q = QStringLiteral("Количество"),
                  k = QStringLiteral("Комментарий");
    for (int c = 0; c < 6; ++c) {
        const auto category = static_cast<Category>(c);
        const CategoryDescriptor& d = descriptor(category);
        const bool value = d.isValueVariant();
        CategoryPage* page = pageOf(s, category);
        const auto forms = formsOf(page);
        const auto form = [&](const char* kind) {
            for (const auto& [k, f] : forms)
                if (k == QLatin1String(kind)) return f;
            return static_cast<QWidget*>(nullptr);
        };
        std::vector<Case> cases = {
            {"part adding", "GroupList", "GroupLabel", {}},
            {"part adding", "CommentBox", "CommentLabel", k},
            {"part adding", "QuantityBox", "QuantityLabel", q},
            {"part adding", "ParameterBox3", nullptr, QStringLiteral("Параметр 3")},
            {"part adding", "ParameterBox10", nullptr, QStringLiteral("Параметр 10")},
            {"part editing", "GroupList", "GroupLabel", {}},
            {"part editing", "CommentBox", "CommentLabel", k},
            {"part editing", "ValueBox3", nullptr, QStringLiteral("Параметр 3")},
            {"search", "GroupList", "GroupLabel", {}},
            {"search", "CommentBox", "CommentLabel", k},
            {"search", "ValueBox3", nullptr, QStringLiteral("Параметр 3")},
            {"search", "ConditionButton3", nullptr, QStringLiteral("Параметр 3: условие >=")},
            {"search", "ConditionButton10", nullptr, QStringLiteral("Параметр 10: условие >=")},
            {"taking", "QuantityBox", "QuantityLabel", {}},
            {"putting", "QuantityBox", "QuantityLabel", {}},
        };
        for (const char* kind : {"group creation", "group editing"})
            cases.push_back({kind, "GroupNameBox", "NameLabel", {}});
        if (value) {
            cases.push_back({"part adding", "NominalBox", "NominalLabel", {}});
            // Named, as in the editing and search forms, by what it is the unit of.
            cases.push_back({"part adding", "NominalUnitList", nullptr,
                             (category == Category::Resistors ? QStringLiteral("Сопротивление")
                                                              : QStringLiteral("Ёмкость")) +
                                 QStringLiteral(": единица")});
            cases.push_back({"part adding", "RatingBox", "RatingLabel", {}});
        } else {
            cases.push_back({"part adding", "MarkingBox", "MarkingLabel", m});
            cases.push_back({"part editing", "MarkingBox", "MarkingLabel", m});
            cases.push_back({"search", "MarkingBox", "MarkingLabel", m});
        }
        for (const Case& cs : cases) {
            QWidget* window = form(cs.form);
            ASSERT_NE(window, nullptr) << cs.form;
            const std::string where =
                (d.table + QLatin1Char(' ') + QLatin1String(cs.form) + QLatin1Char(' ') + QLatin1String(cs.control))
                    .toStdString();
            QWidget* control = child<QWidget>(window, QString::fromLatin1(cs.control));
            ASSERT_NE(control, nullptr) << where;
            auto* label = cs.label ? child<QLabel>(window, QString::fromLatin1(cs.label)) : nullptr;
            const bool list = qobject_cast<QComboBox*>(control);
            if (cs.label) {
                ASSERT_NE(label, nullptr) << where;
                // A list is read by its own name, which holds its chosen item:
                // a label read in its place would hide the item.
                EXPECT_EQ(labelsOf(control), list ? QList<QWidget*>{} : QList<QWidget*>{label}) << where;
            }
            const QString expected = cs.name.isEmpty() ? label->text().simplified() : cs.name;
            // A list is heard by its caption and its chosen item: its caption is its purpose.
            const QString heard = list ? control->accessibleName() : spokenName(control);
            if (list) EXPECT_TRUE(spokenName(control).startsWith(heard)) << where;
            EXPECT_EQ(heard, expected) << where;
            if (cs.label) EXPECT_EQ(spokenName(label), expected) << where;
            EXPECT_FALSE(control->toolTip().isEmpty()) << where << ": the tooltip stays";
        }

        // The group forms' parameters: the check box and the two boxes of each are told apart.
        for (const char* kind : {"group creation", "group editing"}) {
            QWidget* window = form(kind);
            for (int p = 1; p <= 10; ++p) {
                const std::string where = (d.table + QLatin1Char(' ') + QLatin1String(kind)).toStdString() +
                                          " parameter " + std::to_string(p);
                const bool fixed = value && p <= 2;
                auto* check = child<QCheckBox>(window, QStringLiteral("ParameterCheckBox%1").arg(p));
                auto* frame = child<QWidget>(
                    window, (fixed ? QStringLiteral("FixedDefinitionBox%1") : QStringLiteral("ParameterDefinitionBox%1"))
                                .arg(p));
                ASSERT_NE(frame, nullptr) << where;
                if (fixed) {
                    EXPECT_EQ(check, nullptr) << where;  // nothing to enable
                } else {
                    ASSERT_NE(check, nullptr) << where;
                    EXPECT_EQ(spokenName(check), QStringLiteral("Параметр %1: включить").arg(p)) << where;
                    EXPECT_EQ(check->toolTip(), QStringLiteral("Включить параметр")) << where;
                }
                auto* symbol = child<QLineEdit>(frame, QStringLiteral("SymbolBox"));
                auto* unit = child<QLineEdit>(frame, QStringLiteral("UnitBox"));
                ASSERT_TRUE(symbol && unit) << where;
                EXPECT_EQ(spokenName(symbol), QStringLiteral("Параметр %1: обозначение").arg(p)) << where;
                EXPECT_EQ(spokenName(unit), QStringLiteral("Параметр %1: единица").arg(p)) << where;
                // Labelled by their captions, and by the frame's title as well.
                EXPECT_TRUE(labelsOf(symbol).contains(child<QLabel>(frame, QStringLiteral("SymbolLabel")))) << where;
                EXPECT_TRUE(labelsOf(unit).contains(child<QLabel>(frame, QStringLiteral("UnitLabel")))) << where;
                EXPECT_TRUE(labelsOf(unit).contains(frame)) << where;
            }
        }

        // The page's table.
        EXPECT_EQ(spokenName(page->table()), d.tabCaption);
    }

    // The Settings page's two paths.
    QWidget* settings = s.window->findChild<SettingsPage*>();
    ASSERT_NE(settings, nullptr);
    for (const auto& [box, name] : {std::pair{"DatabasePathBox", "Путь к БД"},
                                    std::pair{"BackupPathBox", "Путь к резервной копии"}}) {
        auto* edit = child<QLineEdit>(settings, QString::fromLatin1(box));
        ASSERT_NE(edit, nullptr) << box;
        EXPECT_EQ(spokenName(edit), QString::fromUtf8(name)) << box;
        EXPECT_EQ(labelsOf(edit).size(), 1) << box;
    }
}

// A parameter box says what its line shows once a group defines it; a
// condition button says the comparison it shows.
TEST_F(AccessibleNames, parameterNamesFollowTheChosenGroup) {
    for (int c = 0; c < 6; ++c) {
        const auto category = static_cast<Category>(c);
        const CategoryDescriptor& d = descriptor(category);
        const std::string where = d.table.toStdString();
        CategoryPage* page = pageOf(s, category);
        s.window->pageContainer().setCurrentIndex(c);

        PartAddForm* add = page->partAddForm();
        page->putButton()->click();
        settle();
        pickGroup(add);
        ASSERT_TRUE(add->groupChosen()) << where;
        EXPECT_EQ(spokenName(child<QWidget>(add, QStringLiteral("ParameterBox3"))),
                  QStringLiteral("Параметр 3: Uобр3, мкА"))
            << where;
        add->hide();

        // The part editing form on the listed part.
        page->partsListButton()->click();
        settle();
        ASSERT_GE(page->table()->rowCount(), 1) << where;
        page->clickTableRow(0, 0);
        page->clickTableRow(1, 0);
        page->pageCommand(2);
        settle();
        PartEditForm* edit = page->partEditForm();
        ASSERT_TRUE(edit->isVisible()) << where;
        EXPECT_EQ(spokenName(child<QWidget>(edit, QStringLiteral("ValueBox10"))),
                  QStringLiteral("Параметр 10: Uобр10, мкА"))
            << where;
        if (d.isValueVariant()) {
            // The fixed lines are named by what they hold: their hint, symbol and unit.
            const bool r = category == Category::Resistors;
            EXPECT_EQ(spokenName(child<QWidget>(edit, QStringLiteral("NominalBox"))),
                      r ? QStringLiteral("Сопротивление: R") : QStringLiteral("Ёмкость: С"));
            EXPECT_EQ(spokenName(child<QWidget>(edit, QStringLiteral("RatingBox"))),
                      r ? QStringLiteral("Мощность: P, Вт") : QStringLiteral("Рабочее напряжение: U, В"));
        }
        edit->hide();

        // Search by parameters with the group chosen; the buttons cycle.
        SearchForm* search = page->searchForm();
        page->searchButton()->click();
        settle();
        child<QAbstractButton>(search, QStringLiteral("ParametersRadio"))->click();
        child<QPushButton>(search, QStringLiteral("ChoiceFindButton"))->click();
        settle();
        pickGroup(search);
        ASSERT_TRUE(search->groupChosen()) << where;
        EXPECT_EQ(spokenName(child<QWidget>(search, QStringLiteral("ValueBox4"))),
                  QStringLiteral("Параметр 4: Uобр4, мкА"))
            << where;
        auto* condition = child<QPushButton>(search, QStringLiteral("ConditionButton4"));
        for (const QString& op : {QStringLiteral("<="), QStringLiteral("="), QStringLiteral(">=")}) {
            condition->click();
            EXPECT_EQ(condition->text(), op) << where;
            EXPECT_EQ(spokenName(condition), QStringLiteral("Параметр 4: условие ") + op) << where;
        }
        if (d.isValueVariant()) {
            const bool r = category == Category::Resistors;
            EXPECT_EQ(spokenName(child<QWidget>(search, QStringLiteral("ValueBox1"))),
                      r ? QStringLiteral("Сопротивление: R") : QStringLiteral("Ёмкость: С"));
            EXPECT_EQ(spokenName(child<QWidget>(search, QStringLiteral("ValueBox2"))),
                      r ? QStringLiteral("Мощность рассеивания: P, Вт") : QStringLiteral("Рабочее напряжение: U, В"));
            EXPECT_EQ(spokenName(child<QWidget>(search, QStringLiteral("ConditionButton1"))),
                      (r ? QStringLiteral("Сопротивление") : QStringLiteral("Ёмкость")) + QStringLiteral(": условие >="));
            EXPECT_EQ(child<QComboBox>(search, QStringLiteral("NominalUnitList"))->accessibleName(),
                      (r ? QStringLiteral("Сопротивление") : QStringLiteral("Ёмкость")) + QStringLiteral(": единица"));
        }
        search->hide();
    }
}

}  // namespace
}  // namespace velmora::test
