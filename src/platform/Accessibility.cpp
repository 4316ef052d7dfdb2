#include "platform/Accessibility.h"

#include "platform/AccessibilityScreen.h"
#include "platform/StatusLine.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QPointer>
#include <QTableView>
#include <QWindow>
#include <QtPlugin>

#include <deque>
#include <map>

// The program's screening bridge (AccessibilityBridge), found by Qt's plugin loader.
Q_IMPORT_PLUGIN(VelmoraAccessibleBridge)

namespace velmora {

namespace {

const char* const kWatchedProperty = "velmoraChoiceWatched";

// A drop-down list without typing. Over AT-SPI Qt names such a list by its
// shown item alone and lets a tied label stand in for that name, so a screen
// reader hears either the purpose or the item; here the name holds both.
class ChoiceListAccessible : public QAccessibleWidget {
public:
    explicit ChoiceListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {
        if (list->property(kWatchedProperty).toBool()) return;
        list->setProperty(kWatchedProperty, true);
        QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] { tellName(list); });
        QObject::connect(list, &QComboBox::activated, list, [list] { tellKeyChoice(list); });
    }

    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: return choiceListName(list());
        case QAccessible::Value: return list()->currentText();
        default: break;
        }
        return QAccessibleWidget::text(t);
    }

    // A label tied to the list only gives it keyboard access; read by it, the
    // list would be heard without its item.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        auto all = QAccessibleWidget::relations(match);
        all.removeIf([](const auto& r) { return r.second & QAccessible::Label; });
        return all;
    }

    // The open list is the one child, as in Qt's own list.
    int childCount() const override { return list()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && list()->view() ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && list()->view() && child->object() == list()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            list()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    static void tellName(QComboBox* list) {
        QAccessibleEvent name(list, QAccessible::NameChanged);
        tellAssistiveTechnology(name);
    }
    // Screen readers take no new name of the list they are on: a choice made
    // with the keys in the closed list is announced. A list filled or preset
    // by the program is not: its name tells the item when it is reached. (In
    // the open list they read the item under the cursor themselves.)
    static void tellKeyChoice(QComboBox* list) {
        const bool byKey = lastKeyPressReceiver() == list;
        if (byKey && list->hasFocus() && !list->currentText().isEmpty() && !(list->view() && list->view()->isVisible()))
            announce(list, list->currentText());
    }
};

// A notification of `source`, shown anew for each announcement: screen
// readers speak a notification as it shows, wherever the focus is, and tell
// it as the status bar's news where its source is one.
class NoticeAccessible : public QAccessibleInterface {
public:
    explicit NoticeAccessible(QWidget* source) : source_(source) {}

    void setNews(const QString& news) { news_ = news; }

    bool isValid() const override { return !source_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return source_ ? source_->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return source_ ? QAccessible::queryAccessibleInterface(source_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? news_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return source_ ? QRect(source_->mapToGlobal(QPoint(0, 0)), source_->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> source_;
    QString news_;
};

// The notifications of each source still shown: a screen reader may read one
// a while after it showed.
constexpr std::size_t kKeptNotices = 16;
std::map<QObject*, std::deque<QAccessible::Id>>& notices() {
    static std::map<QObject*, std::deque<QAccessible::Id>> kept;
    return kept;
}

// The status line: a status bar named by its text.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(StatusLine* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* list = qobject_cast<QComboBox*>(object); list && !list->isEditable())
        return new ChoiceListAccessible(list);
    if (auto* line = qobject_cast<StatusLine*>(object)) return new StatusLineAccessible(line);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    AccessibilityScreen::instance().install();
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(accessibleFor);
}

void announce(QWidget* source, const QString& news) {
    if (!source) return;
    auto& kept = notices();
    auto found = kept.find(source);
    if (found == kept.end()) {
        found = kept.emplace(source, std::deque<QAccessible::Id>{}).first;
        QObject::connect(source, &QObject::destroyed, [source] {
            auto& all = notices();
            const auto gone = all.find(source);
            if (gone == all.end()) return;
            for (QAccessible::Id id : gone->second) QAccessible::deleteAccessibleInterface(id);
            all.erase(gone);
        });
    }
    auto* notice = new NoticeAccessible(source);
    notice->setNews(news);
    found->second.push_back(QAccessible::registerAccessibleInterface(notice));
    if (found->second.size() > kKeptNotices) {
        QAccessible::deleteAccessibleInterface(found->second.front());
        found->second.pop_front();
    }
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    tellAssistiveTechnology(shown);
}

void tellAssistiveTechnology(QAccessibleEvent& event) { QAccessible::updateAccessibility(&event); }

void setAccessibilityObserver(AccessibilityObserver o) { AccessibilityScreen::instance().setObserver(o); }

quint64 userInputCount() { return AccessibilityScreen::instance().inputCount(); }

QObject* lastKeyPressReceiver() { return AccessibilityScreen::instance().lastKeyPressReceiver(); }

void noteEmptiedForReload(QWidget* view) { AccessibilityScreen::instance().noteEmptiedForReload(view); }

void tellCurrentRow(QWidget* view) { AccessibilityScreen::instance().tellCurrentRow(qobject_cast<QTableView*>(view)); }

QString choiceListName(const QWidget* widget) {
    const auto* list = qobject_cast<const QComboBox*>(widget);
    if (!list) return widget ? widget->accessibleName() : QString();
    const QString purpose = list->accessibleName();
    const QString item = list->currentText();
    if (purpose.isEmpty()) return item;
    if (item.isEmpty()) return purpose;
    return purpose + QStringLiteral(": ") + item;
}

}  // namespace velmora
