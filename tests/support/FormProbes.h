#pragma once

#include "platform/MessageBoxes.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>

namespace velmora::test {

// The colour a form paints an edit box with: white, or the highlight of a refused value.
inline QColor fieldColour(QWidget* field) { return field->palette().color(QPalette::Active, QPalette::Base); }

// Message boxes that let a test look at the form at the moment a box shows
// (what is already painted, what is not yet).
class WatchedBoxes : public MessageBoxes {
public:
    explicit WatchedBoxes(MessageBoxes& inner) : inner_(inner) {}
    BoxAnswer show(const BoxRequest& request) override {
        if (onShow) onShow(request);
        return inner_.show(request);
    }
    using MessageBoxes::show;
    std::function<void(const BoxRequest&)> onShow;

private:
    MessageBoxes& inner_;
};

}  // namespace velmora::test
