#include "platform/Accessibility.h"

#include "platform/StatusLine.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace velmora {

namespace {

const char* const kWatchedProperty = "velmoraChoiceWatched";

AccessibilityObserver observer = nullptr;

// The list whose change is being told right now: its description is its new
// item for that moment.
const QComboBox* telling = nullptr;

// A drop-down list without typing. Over AT-SPI Qt names such a list by its
// shown item alone and lets a tied label stand in for that name, so a screen
// reader hears either the purpose or the item; here the name holds both.
class ChoiceListAccessible : public QAccessibleWidget {
public:
    explicit ChoiceListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {
        if (list->property(kWatchedProperty).toBool()) return;
        list->setProperty(kWatchedProperty, true);
        QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] { tellChoice(list); });
    }

    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: return choiceListName(list());
        case QAccessible::Value: return list()->currentText();
        case QAccessible::Description:
            if (telling == list()) return list()->currentText();
            break;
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
    static void tellChoice(QComboBox* list) {
        QAccessibleEvent name(list, QAccessible::NameChanged);
        tellAssistiveTechnology(name);
        // Screen readers take no new name of a list they are on, but speak a
        // changed description of the focused control: the new item, once.
        telling = list;
        QAccessibleEvent item(list, QAccessible::DescriptionChanged);
        tellAssistiveTechnology(item);
        telling = nullptr;
    }
};

// The status line: a status bar named by its text.
class StatusLineAccessible : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(StatusLine* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// The notification a status bar shows for each new text.
class StatusNoticeAccessible : public QAccessibleWidget {
public:
    explicit StatusNoticeAccessible(QWidget* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<QLabel*>(widget()->parentWidget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* list = qobject_cast<QComboBox*>(object); list && !list->isEditable())
        return new ChoiceListAccessible(list);
    if (auto* line = qobject_cast<StatusLine*>(object)) return new StatusLineAccessible(line);
    if (auto* line = qobject_cast<StatusLine*>(object->parent()); line && line->notice() == object)
        return new StatusNoticeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(accessibleFor);
}

void tellAssistiveTechnology(QAccessibleEvent& event) {
    if (observer) observer(event);
    QAccessible::updateAccessibility(&event);
}

void setAccessibilityObserver(AccessibilityObserver o) { observer = o; }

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
