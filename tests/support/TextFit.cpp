/*
 * Finds texts in a tree of Qt widgets that are wider than the room their control gives them, or
 * that another widget covers. clippedTexts sends the root and then its descendants through one
 * Walker, which picks a check by the widget's class. That check works out the text's size and the
 * room the style leaves for it, and either hands both to place, which also looks at the enclosing
 * and overlapping widgets, or compares them itself. Failures and the count of measured texts
 * gather in the Walker until the walk ends. The rest measures the open list of a combo box, swaps
 * the application's style for a scope and turns results into messages.
 */
#include "support/TextFit.h"

#include "platform/Widgets.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>

namespace velmora::test {

namespace {

// The part of `w` (in its own coordinates) that its parents up to the window
// leave visible.
QRect visibleRect(const QWidget* w) {
    // `offset` grows into the position of w within the parent being looked at, so moving that
    // parent's rectangle back by it puts it in w's coordinates. A control 100 wide at x 10 in a
    // parent 80 wide keeps x 0 to 69, so 70 pixels.
    QRect visible = w->rect();
    QPoint offset;
    for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
        offset += c->pos();
        visible &= c->parentWidget()->rect().translated(-offset);
    }
    return visible;
}

// How much of `drawn` (in w's coordinates), counted from its left edge, is
// left uncovered by the controls that lie on top of w or of its parents;
// -1 when nothing covers it. A sibling that covers a control whole is a
// deliberate cover (the page cover panel), not a cut-off text.
int uncoveredWidth(const QWidget* w, QRect drawn) {
    int uncovered = -1;
    for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
        // Each step takes `drawn` into the coordinates of c's parent, the ones its siblings'
        // geometry is given in. The move has to come before the siblings are compared.
        drawn.translate(c->pos());
        const QObjectList& siblings = c->parentWidget()->children();
        // Qt keeps child widgets in stacking order, so only siblings after c in the list can lie
        // on top of it.
        for (qsizetype i = siblings.indexOf(c) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings.at(i));
            if (!above || above->isWindow() || above->isHidden()) continue;
            const QRect g = above->geometry();
            if (!g.intersects(drawn) || g.contains(c->geometry())) continue;
            // With the text starting at 10 and the cover at 50, 40 pixels stay free; a cover that
            // starts left of the text leaves 0. The smallest value over all covers and levels
            // wins.
            const int left = std::max(0, g.left() - drawn.left());
            uncovered = uncovered < 0 ? left : std::min(uncovered, left);
        }
    }
    return uncovered;
}

QString nameOf(const QObject* o) {
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// Collects the results of one walk: `checked` grows by one for each measured text, cut or not, so
// a walk that measured nothing can be told from one that found nothing cut.
class Walker {
public:
    std::vector<ClippedText> clipped;
    int checked = 0;

    void visit(QWidget* w) {
        // Polishing lets the style and style sheets set the font first; a widget that was never
        // shown could otherwise be measured in another font than it is drawn in.
        w->ensurePolished();
        if (auto* label = qobject_cast<QLabel*>(w)) return checkLabel(label);
        if (auto* button = qobject_cast<QPushButton*>(w)) return checkPushButton(button);
        if (auto* box = qobject_cast<QCheckBox*>(w))
            return checkIndicatorButton(box, QStyle::SE_CheckBoxContents);
        if (auto* radio = qobject_cast<QRadioButton*>(w))
            return checkIndicatorButton(radio, QStyle::SE_RadioButtonContents);
        if (auto* group = qobject_cast<QGroupBox*>(w)) return checkGroupBox(group);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return checkLineEdit(edit);
        if (auto* combo = qobject_cast<QComboBox*>(w)) return checkComboBox(combo);
        if (auto* menu = qobject_cast<QMenu*>(w)) return checkMenu(menu);
        if (auto* tabs = qobject_cast<QTabBar*>(w)) return checkTabBar(tabs);
        if (auto* header = qobject_cast<QHeaderView*>(w)) return checkHeader(header);
    }

private:
    // The text of `size`, placed in `area` by `alignment`, must lie inside
    // both `area` and what the parents leave visible of `w`.
    void place(QWidget* w, const QString& text, QSize size, const QRect& area, Qt::Alignment alignment,
               const QString& control = {}) {
        ++checked;
        const QRect drawn = QStyle::alignedRect(w->layoutDirection(), alignment, size, area);
        // A control hidden for now shows in another state of its window, with
        // another window size and other neighbours: only its own room is
        // measured here, the rest in the state that shows it.
        const bool shownNow = w->isVisibleTo(w->window());
        const QRect visible = shownNow ? visibleRect(w) : w->rect();
        // Across, the whole text must lie in this common room. Down, the text must be no higher
        // than `area`, but of what the parents leave visible only its middle line has to be
        // inside, so a few rows cut at the top or bottom are let through.
        const QRect room = area & visible;
        const bool across = room.left() <= drawn.left() && drawn.right() <= room.right();
        const int middle = drawn.center().y();
        const bool down = drawn.height() <= area.height() && visible.top() <= middle && middle <= visible.bottom();
        if (!across || !down) return report(w, text, size.width(), std::max(0, room.width()), control);
        if (!shownNow) return;
        const int uncovered = uncoveredWidth(w, drawn);
        if (uncovered >= 0) report(w, text, size.width(), uncovered, control);
    }

    // For the checks that decide by themselves whether a text is cut.
    void measured(QWidget* w, const QString& text, int needed, int room, const QString& control = {}) {
        ++checked;
        if (needed > room) report(w, text, needed, room, control);
    }

    void report(QWidget* w, const QString& text, int needed, int room, const QString& control = {}) {
        clipped.push_back({nameOf(w->window()), control.isEmpty() ? nameOf(w) : control, text, needed, room});
    }

    void checkLabel(QLabel* label) {
        const QString text = label->text();
        if (text.isEmpty()) return;
        // Font metrics would count the tags of rich text as letters, so such labels are left out
        // and not counted as checked.
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return;
        const QFontMetrics fm(label->font());
        const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        QSize size = fm.size(0, text);
        // Wrapped text is laid out in the width of `area`: it grows in height instead of width,
        // and becomes too wide only when a single word does not fit.
        if (label->wordWrap()) size = fm.boundingRect(area, Qt::TextWordWrap, text).size();
        place(label, text, size, area, label->alignment());
    }

    // Measures "&Save" as "Save": the ampersand that marks the shortcut key takes no room on
    // screen.
    static Qt::TextFlag mnemonic() { return Qt::TextShowMnemonic; }

    static QStyleOptionButton buttonOption(QAbstractButton* button) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        return opt;
    }

    void checkPushButton(QPushButton* button) {
        const QString text = button->text();
        if (text.isEmpty()) return;
        QStyleOptionButton opt = buttonOption(button);
        // The style may keep room for the frame of a default button, so these flags must be set
        // before it is asked for the contents.
        if (button->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
        if (button->isFlat()) opt.features |= QStyleOptionButton::Flat;
        // What the style leaves inside the frame (and the default-button indicator).
        const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        place(button, text, QFontMetrics(button->font()).size(mnemonic(), text), area, Qt::AlignCenter);
    }

    void checkIndicatorButton(QAbstractButton* button, QStyle::SubElement contentsElement) {
        const QString text = button->text();
        if (text.isEmpty()) return;
        const QStyleOptionButton opt = buttonOption(button);
        const QRect area = button->style()->subElementRect(contentsElement, &opt, button);
        // The style's contents rectangle leaves out the indicator. place mirrors the left
        // alignment in a right-to-left layout.
        place(button, text, QFontMetrics(button->font()).size(mnemonic(), text), area, Qt::AlignLeft | Qt::AlignVCenter);
    }

    void checkGroupBox(QGroupBox* group) {
        const QString title = group->title();
        if (title.isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = title;
        opt.lineWidth = 1;
        opt.textAlignment = group->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (group->isFlat()) opt.features |= QStyleOptionFrame::Flat;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        // The style sizes the title's rectangle to the text; it must stay inside the frame.
        const QRect room = group->rect() & visibleRect(group);
        ++checked;
        // QRect::right() is the last pixel inside, hence the + 1: a title from 10 to 129 in a room
        // that ends at 99 needs 120 and has 90.
        if (label.left() < room.left() || label.right() > room.right())
            report(group, title, label.width(), std::max(0, std::min(label.right(), room.right()) - label.left() + 1));
    }

    void checkLineEdit(QLineEdit* edit) {
        const QRect area = textArea(edit);
        const QFontMetrics fm(edit->font());
        const Qt::Alignment horizontal = edit->alignment() & Qt::AlignHorizontal_Mask;
        // Placeholder and text are both measured, though only one shows at a time. Other echo
        // modes are skipped because they do not draw the text as it stands.
        for (const QString& text : {edit->placeholderText(), edit->text()}) {
            if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal) continue;
            // The height is capped at that of `area`, so a low field does not fail for its height
            // alone; the width decides, along with whether the middle line is visible.
            place(edit, text, QSize(fm.horizontalAdvance(text), std::min(fm.height(), area.height())), area,
                  horizontal | Qt::AlignVCenter);
        }
    }

    void checkComboBox(QComboBox* combo) {
        const QRect area = textArea(combo);
        const QFontMetrics fm(combo->font());
        // Every item is measured, not just the current one, since any of them can be chosen. An
        // icon 16 wide adds 20 pixels to its item's text.
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            if (text.isEmpty()) continue;
            int width = fm.horizontalAdvance(text);
            if (!combo->itemIcon(i).isNull()) width += combo->iconSize().width() + 4;
            place(combo, text, QSize(width, std::min(fm.height(), area.height())), area,
                  Qt::AlignLeft | Qt::AlignVCenter, nameOf(combo) + QStringLiteral(" item %1").arg(i));
        }
    }

    void checkMenu(QMenu* menu) {
        // Gives the menu its full size without opening it, so that the rows measured below are
        // laid out.
        menu->adjustSize();
        const QFontMetrics fm(menu->font());
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || a->text().isEmpty()) continue;
            const QString text = QString(a->text()).remove(QLatin1Char('&'));
            const int needed = fm.horizontalAdvance(text);
            const int room = menu->actionGeometry(a).width();
            measured(menu, text, needed, room);
        }
    }

    void checkTabBar(QTabBar* tabs) {
        const QFontMetrics fm(tabs->font());
        const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        for (int i = 0; i < tabs->count(); ++i) {
            const QString text = tabs->tabText(i);
            const int needed = fm.size(mnemonic(), text).width();
            // Only widths count here, not positions, so a tab scrolled out of view is not taken
            // for a cut one. A tab 100 wide with a `space` of 24 leaves 76 for its text.
            const int room = std::min(tabs->tabRect(i).width(), visibleRect(tabs).width()) - space;
            measured(tabs, text, needed, room, nameOf(tabs) + QStringLiteral(" tab %1").arg(i));
        }
    }

    void checkHeader(QHeaderView* header) {
        if (!header->model() || header->isHidden()) return;
        const QFontMetrics fm(header->font());
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int count = header->count();
        for (int i = 0; i < count; ++i) {
            if (header->isSectionHidden(i)) continue;
            const int size = header->sectionSize(i);
            // A column left at the least width is one that is meant to stay hidden.
            if (size <= header->minimumSectionSize()) continue;
            const QString text = header->model()->headerData(i, header->orientation()).toString();
            if (text.isEmpty()) continue;
            // In a vertical header a section's size is its height, so the height of the font is
            // compared there. The margin counts on both sides: a title of 50 with a margin of 4
            // needs 58.
            const int needed = (header->orientation() == Qt::Horizontal ? fm.horizontalAdvance(text) : fm.height()) +
                               2 * margin;
            measured(header, text, needed, size, nameOf(header->parentWidget()) + QStringLiteral(" column %1").arg(i));
        }
    }
};

}  // namespace

QString testFontFolder() {
    // A variable set to nothing counts as not set.
    const QString chosen = qEnvironmentVariable("VELMORA_FONT_FOLDER");
    return chosen.isEmpty() ? QString::fromLatin1(kWineFontFolder) : chosen;
}

QString ClippedText::describe() const {
    return QStringLiteral("%1 / %2: \"%3\" needs %4 px, has %5 px").arg(window, control, text).arg(needed).arg(room);
}

std::vector<ClippedText> clippedTexts(QWidget* root, int* checked) {
    Walker walker;
    walker.visit(root);
    // findChildren does not return the root itself, which is why it is visited separately above.
    for (QWidget* w : root->findChildren<QWidget*>()) walker.visit(w);
    if (checked) *checked += walker.checked;
    return walker.clipped;
}

int popupTextRoom(QComboBox* list) {
    // The view gets its width when the list opens, so it is measured between showPopup and
    // hidePopup. A viewport of 120 with a margin of 3 leaves 114.
    list->showPopup();
    QAbstractItemView* view = list->view();
    // An item's text stands this far from either side of its row.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = view->viewport()->width() - 2 * margin;
    list->hidePopup();
    return room;
}

// The name is read before the body sets the new style. It is kept instead of a pointer because
// QApplication owns its style and deletes the old one when another is set.
ScopedStyle::ScopedStyle(const QString& style) : before_(QApplication::style()->name()) {
    QApplication::setStyle(style);
}

ScopedStyle::~ScopedStyle() { QApplication::setStyle(before_); }

// An empty list gives an empty string.
QString describe(const std::vector<ClippedText>& clipped) {
    QStringList lines;
    for (const ClippedText& c : clipped) lines << c.describe();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace velmora::test
