#include "platform/TabOrder.h"

#include <QWidget>

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

namespace velmora {

namespace {

// A control that Tab stops at, or a frame of such controls; where it stands in the window.
struct Item {
    QRect place;
    QWidget* control = nullptr;
    std::vector<Item> inside;
};

bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); }

std::vector<Item> itemsOf(QWidget* window, const QWidget* parent, const QList<QWidget*>& leftOut) {
    std::vector<Item> items;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisibleTo(window) || leftOut.contains(w)) continue;
        Item item{QRect(w->mapTo(window, QPoint()), w->size()), takesTab(w) ? w : nullptr, {}};
        if (!item.control) {
            item.inside = itemsOf(window, w, leftOut);
            if (item.inside.empty()) continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Parts `items` where a band of at least `gap` pixels free of them crosses
// them all: across (columns) or down (lines).
std::vector<std::vector<Item>> split(std::vector<Item> items, bool columns, int gap) {
    const auto from = [columns](const Item& i) { return columns ? i.place.x() : i.place.y(); };
    const auto to = [columns](const Item& i) {
        return columns ? i.place.x() + i.place.width() : i.place.y() + i.place.height();
    };
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return from(a) < from(b); });
    std::vector<std::vector<Item>> parts;
    int reach = INT_MIN;
    for (Item& i : items) {
        if (parts.empty() || from(i) - reach >= gap) parts.emplace_back();
        reach = std::max(reach, to(i));
        parts.back().push_back(std::move(i));
    }
    return parts;
}

void read(std::vector<Item> items, QList<QWidget*>& order) {
    if (items.size() == 1) {
        if (items.front().control)
            order << items.front().control;
        else
            read(std::move(items.front().inside), order);
        return;
    }
    std::vector<std::vector<Item>> parts = split(items, true, kColumnGap);
    if (parts.size() < 2) {
        // No columns: the top line, then the rest, which may stand in columns.
        parts = split(items, false, 0);
        if (parts.size() > 2) {
            for (auto part = parts.begin() + 2; part != parts.end(); ++part)
                std::move(part->begin(), part->end(), std::back_inserter(parts[1]));
            parts.resize(2);
        }
    }
    // One line of close controls: from the left.
    if (parts.size() < 2) parts = split(std::move(items), true, INT_MIN);
    for (std::vector<Item>& part : parts) read(std::move(part), order);
}

}  // namespace

void orderTabsByLayout(QWidget* window, const QList<QWidget*>& actions) {
    QList<QWidget*> order;
    read(itemsOf(window, window, actions), order);
    std::vector<Item> shownActions;
    for (QWidget* a : actions)
        if (a && a->isVisibleTo(window)) shownActions.push_back({QRect(a->mapTo(window, QPoint()), a->size()), a, {}});
    read(std::move(shownActions), order);
    chainTabs(order);
}

void chainTabs(const QList<QWidget*>& chain) {
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace velmora
