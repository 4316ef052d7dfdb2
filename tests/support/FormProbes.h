#pragma once

#include "platform/MessageBoxes.h"

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <functional>
#include <string>

namespace velmora::test {

// The colour a form paints an edit box with: white, or the highlight of a refused value.
inline QColor fieldColour(QWidget* field) { return field->palette().color(QPalette::Active, QPalette::Base); }

// The colour a drop-down list shows on screen where it shows its item, beyond
// the end of the item's text: the list drawn as the window system would draw it.
inline std::string shownColour(QComboBox* list) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const QImage image = list->grab().toImage();
    const QPoint at(field.right() - 4, field.center().y());
    return image.pixelColor(at * image.devicePixelRatio()).name().toStdString();
}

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
