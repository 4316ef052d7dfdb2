// Built into the program, not loaded from a file.
#define QT_STATICPLUGIN

#include "platform/AccessibilityBridge.h"

#include "platform/AccessibilityScreen.h"

#include <QAccessibleBridgePlugin>

namespace velmora {

void AccessibilityBridge::setRootObject(QAccessibleInterface*) {}

void AccessibilityBridge::notifyAccessibilityUpdate(QAccessibleEvent* event) {
    AccessibilityScreen::instance().screen(event, false);
}

}  // namespace velmora

// What Qt loads the bridge through.
class VelmoraAccessibleBridge : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "AccessibilityBridge.json")
public:
    QAccessibleBridge* create(const QString&) override { return new velmora::AccessibilityBridge; }
};

#include "AccessibilityBridge.moc"
