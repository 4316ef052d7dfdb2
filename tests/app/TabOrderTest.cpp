#include "RowMenuSteps.h"

#include "forms/groups/GroupCreateForm.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace velmora::test {
namespace {

// A group that uses parameters up to 6 (the value variant's 1 and 2 are its
// own), so the further boxes are disabled, and one part in it.
const QString kTabGroup = QStringLiteral("Таб «Ёж» 😀");
const QString kTabComment = QStringLiteral("таб «Ж»");

// What Tab reaches in `form` now: shown, enabled, taking the focus by Tab.
QList<QWidget*> reachable(QWidget* form) {
    QList<QWidget*> controls;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->window() != form || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // A list's own parts are reached as the list.
        if (qobject_cast<QComboBox*>(w->parentWidget())) continue;
        controls << w;
    }
    return controls;
}

// The controls that Tab visits, from the focus around to it again.
QList<QWidget*> tabCycle(QWidget* form) {
    QList<QWidget*> cycle;
    QWidget* start = form->focusWidget();
    if (!start) return cycle;
    cycle << start;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
        if (form->focusWidget() == start) return cycle;
        cycle << form->focusWidget();
    }
    ADD_FAILURE() << "Tab never came back to " << start->objectName().toStdString();
    return cycle;
}

QList<QWidget*> startingAt(const QList<QWidget*>& cycle, QWidget* first) {
    const qsizetype at = cycle.indexOf(first);
    return at < 0 ? cycle : cycle.mid(at) + cycle.mid(0, at);
}

QString nameOf(QWidget* w) {
    const QString own = w->objectName();
    return own == QLatin1String("SymbolBox") || own == QLatin1String("UnitBox")
               ? w->parentWidget()->objectName() + QLatin1Char('/') + own
               : own;
}

QString names(const QList<QWidget*>& controls) {
    QStringList n;
    for (QWidget* w : controls) n << nameOf(w);
    return n.join(QStringLiteral(" → "));
}

QRect placeIn(QWidget* form, QWidget* w) { return QRect(w->mapTo(form, QPoint()), w->size()); }

// The buttons that act on the form's fields (the condition buttons of the
// search rows are fields: they set a comparison).
bool isAction(QWidget* w) {
    return qobject_cast<QPushButton*>(w) && !w->objectName().startsWith(QLatin1String("ConditionButton"));
}

// The parameter a control belongs to, from its name ("ValueBox7",
// "ParameterDefinitionBox7/SymbolBox"), if any.
std::optional<int> parameterOf(QWidget* w) {
    static const QRegularExpression numbered(QStringLiteral("^(ParameterBox|ValueBox|ConditionButton|"
                                                            "ParameterCheckBox|ParameterDefinitionBox|"
                                                            "FixedDefinitionBox)(\\d+)"));
    const auto m = numbered.match(nameOf(w));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(2).toInt();
}

// Where a layout orders `b` before `a`: above it in its column, or left of it
// on its line.
bool layoutPutsBefore(const QRect& b, const QRect& a) {
    const bool sameColumn = b.left() <= a.right() && a.left() <= b.right();
    const bool sameLine = b.top() <= a.bottom() && a.top() <= b.bottom();
    return (sameColumn && b.bottom() < a.top()) || (sameLine && b.right() < a.left());
}

// The order of a form whose layout decides it: from its top left field,
// each control after those the layout puts before it, every parameter's
// controls before the next parameter's (a column read to its end before the
// next), the action buttons after all fields.
void expectLayoutOrder(QWidget* form, const QList<QWidget*>& cycle) {
    QWidget* first = nullptr;
    for (QWidget* w : cycle) {
        if (isAction(w)) continue;
        const QRect p = placeIn(form, w), f = first ? placeIn(form, first) : QRect();
        if (!first || p.top() < f.top() || (p.top() == f.top() && p.left() < f.left())) first = w;
    }
    const QList<QWidget*> order = startingAt(cycle, first);
    const std::string seen = names(order).toStdString();
    for (qsizetype i = 0; i < order.size(); ++i) {
        for (qsizetype j = i + 1; j < order.size(); ++j) {
            QWidget* a = order[i];
            QWidget* b = order[j];
            EXPECT_FALSE(isAction(a) && !isAction(b)) << nameOf(a).toStdString() << " before the field "
                                                      << nameOf(b).toStdString() << ": " << seen;
            if (isAction(a) != isAction(b)) continue;
            EXPECT_FALSE(layoutPutsBefore(placeIn(form, b), placeIn(form, a)))
                << nameOf(b).toStdString() << " stands before " << nameOf(a).toStdString() << ": " << seen;
            const auto pa = parameterOf(a), pb = parameterOf(b);
            if (pa && pb) EXPECT_LE(*pa, *pb) << seen;
        }
    }
}

// Where the order of creation decides it, as it was first made: the controls
// in `made`, those not reachable now passed over.
void expectMadeOrder(QWidget* form, const QList<QWidget*>& cycle, const QStringList& made) {
    QList<QWidget*> expected;
    for (const QString& path : made) {
        QWidget* w = form;
        for (const QString& part : path.split(QLatin1Char('/'))) w = w ? w->findChild<QWidget*>(part) : nullptr;
        ASSERT_NE(w, nullptr) << path.toStdString();
        if (cycle.contains(w)) expected << w;
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(names(startingAt(cycle, expected.first())), names(expected));
}

QStringList numbered(const QString& mask, int from, int to) {
    QStringList n;
    for (int k = from; k <= to; ++k) n << mask.arg(k);
    return n;
}

// The orders of creation of the forms whose Tab keeps it: the part forms and
// the search of Diodes and Transistors, the group creation of the named
// categories.
std::optional<QStringList> madeOrder(const QString& kind, Category c) {
    const bool diodesOrTransistors = c == Category::Diodes || c == Category::Transistors;
    if (kind == QLatin1String("part adding") && diodesOrTransistors)
        return QStringList{"GroupList", "MarkingBox", "AddButton", "CommentBox", "QuantityBox"} +
               numbered(QStringLiteral("ParameterBox%1"), 1, 10);
    if (kind == QLatin1String("part editing") && diodesOrTransistors)
        return QStringList{"GroupList", "MarkingBox", "SaveButton"} + numbered(QStringLiteral("ValueBox%1"), 1, 10) +
               QStringList{"CancelButton", "CommentBox"};
    if (kind == QLatin1String("group creation") && !descriptor(c).isValueVariant()) {
        QStringList made{"ParameterCheckBox1", "GroupNameBox"};
        for (int k = 1; k <= 10; ++k) {
            if (k > 1) made << QStringLiteral("ParameterCheckBox%1").arg(k);
            made << QStringLiteral("ParameterDefinitionBox%1/SymbolBox").arg(k)
                 << QStringLiteral("ParameterDefinitionBox%1/UnitBox").arg(k);
        }
        return made << "AddButton";
    }
    if (kind.startsWith(QLatin1String("search")) && diodesOrTransistors)
        return QStringList{"ValueBox1",      "ConditionButton1", "ParametersRadio", "GroupList",
                           "TextFindButton", "CommentRadio",     "TextBackButton",  "CommentBox",
                           "MarkingBox",     "ParameterBackButton"} +
               numbered(QStringLiteral("ValueBox%1"), 2, 10) +
               QStringList{"ParameterFindButton", "MarkingRadio", "ChoiceFindButton"} +
               numbered(QStringLiteral("ConditionButton%1"), 2, 10);
    return std::nullopt;
}

void pickGroup(Desk& desk, QWidget* form) {
    auto* groups = form->findChild<QComboBox*>(QStringLiteral("GroupList"));
    groups->setCurrentIndex(groups->findText(kTabGroup));
    emit groups->activated(groups->currentIndex());
    desk.shell.env.clock.advance(1000);
}

// Each form as the user opens it, in a state with disabled controls.
struct Opening {
    const char* kind;
    std::function<FormWindow*(Desk&, Category)> open;  // nullptr: none in this category
};

FormWindow* openSearch(Desk& desk, Category c, const char* radio) {
    CategoryPage* page = desk.show(c);
    page->searchButton()->click();
    desk.shell.env.clock.advance(1000);
    SearchForm* form = page->searchForm();
    if (!radio) return form;
    auto* r = form->findChild<QAbstractButton*>(QString::fromLatin1(radio));
    if (!r) return nullptr;
    r->click();
    form->findChild<QAbstractButton*>(QStringLiteral("ChoiceFindButton"))->click();
    desk.shell.env.clock.advance(1000);
    return form;
}

const std::vector<Opening>& openings() {
    static const std::vector<Opening> all = {
        {"part adding",
         [](Desk& desk, Category c) -> FormWindow* {
             desk.show(c)->putButton()->click();
             desk.shell.env.clock.advance(1000);
             pickGroup(desk, desk.page(c)->partAddForm());
             return desk.page(c)->partAddForm();
         }},
        {"part editing",
         [](Desk& desk, Category c) -> FormWindow* {
             return chooseFromRowMenu(desk, c, false, kTabComment, 2, 2000) ? desk.page(c)->partEditForm() : nullptr;
         }},
        {"group creation",
         [](Desk& desk, Category c) -> FormWindow* {
             desk.show(c)->createGroupButton()->click();
             GroupCreateForm* form = desk.page(c)->groupCreateForm();
             for (int k : {3, 6}) form->findChild<QCheckBox*>(QStringLiteral("ParameterCheckBox%1").arg(k))->click();
             return form;
         }},
        {"group editing",
         [](Desk& desk, Category c) -> FormWindow* {
             return chooseFromRowMenu(desk, c, true, kTabGroup, 0) ? desk.page(c)->groupEditForm() : nullptr;
         }},
        {"search: choice", [](Desk& desk, Category c) -> FormWindow* { return openSearch(desk, c, nullptr); }},
        {"search: parameters",
         [](Desk& desk, Category c) -> FormWindow* {
             FormWindow* form = openSearch(desk, c, "ParametersRadio");
             pickGroup(desk, form);
             return form;
         }},
        {"search: marking", [](Desk& desk, Category c) { return openSearch(desk, c, "MarkingRadio"); }},
        {"search: comment", [](Desk& desk, Category c) { return openSearch(desk, c, "CommentRadio"); }},
        {"taking",
         [](Desk& desk, Category c) -> FormWindow* {
             return chooseFromRowMenu(desk, c, false, kTabComment, 0, 1) ? desk.page(c)->takeDialog() : nullptr;
         }},
        {"putting",
         [](Desk& desk, Category c) -> FormWindow* {
             return chooseFromRowMenu(desk, c, false, kTabComment, 1, 1) ? desk.page(c)->putDialog() : nullptr;
         }},
    };
    return all;
}

// Every form kind on every category page: Tab goes through what the form
// shows and can take input, each once, disabled and hidden controls passed
// over; where the form's order is that of its creation, in that order, and
// everywhere else as its layout reads, top to bottom and left to right, the
// buttons after the fields they act on. Shift+Tab goes back the same way.
TEST(TabOrder, everyFormOfEveryCategoryTabsInItsOrder) {
    int checked = 0;
    for (const CategoryDescriptor& d : categories()) {
        Desk desk;
        QStringList definitions;
        for (int k = 1; k <= 6; ++k) definitions << QStringLiteral("U%1;В").arg(k);
        insertGroup(desk.shell.env, 50, kTabGroup, d.table, definitions);
        insertPart(desk.shell.env, d.table, 50, QStringLiteral("Таб-1"), kTabGroup, 5, kTabComment,
                   {QStringLiteral("4700"), QStringLiteral("0.25")});
        for (const Opening& o : openings()) {
            const QString kind = QString::fromLatin1(o.kind);
            SCOPED_TRACE(caseName(d.category, o.kind));
            FormWindow* form = o.open(desk, d.category);
            if (!form) {
                EXPECT_TRUE(d.isValueVariant() && kind == QLatin1String("search: marking"));
                continue;
            }
            ASSERT_TRUE(form->isVisible());
            // A form with no field to type into opens with no focus: Tab enters it.
            if (!form->focusWidget()) QTest::keyClick(form, Qt::Key_Tab);
            const QList<QWidget*> cycle = tabCycle(form);
            ASSERT_GE(cycle.size(), 2);

            QList<QWidget*> shown = reachable(form);
            EXPECT_EQ(cycle.size(), shown.size()) << names(cycle).toStdString();
            for (QWidget* w : shown) EXPECT_EQ(cycle.count(w), 1) << nameOf(w).toStdString();

            if (const auto made = madeOrder(kind, d.category))
                expectMadeOrder(form, cycle, *made);
            else
                expectLayoutOrder(form, cycle);

            QTest::keyClick(form->focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(form->focusWidget(), cycle.last());
            form->hide();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6 * 10 - 2);
}

}  // namespace
}  // namespace velmora::test
