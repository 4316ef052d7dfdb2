#pragma once

#include <QAccessibleBridge>

namespace velmora {

// Where the platform has no screen-reader bridge of its own (offscreen, as in
// the tests), Qt hands every accessibility event to the accessible bridges:
// this one passes them to the program's screening (AccessibilityScreen), as
// the update handler does while a screen reader listens. It is built into the
// program as a plugin that Qt finds by itself.
class AccessibilityBridge : public QAccessibleBridge {
public:
    void setRootObject(QAccessibleInterface* root) override;
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override;
};

}  // namespace velmora
