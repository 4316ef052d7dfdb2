#include "platform/MessageBoxes.h"

#include "platform/StatusLine.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace velmora {

namespace {

struct BoxButton {
    BoxAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<BoxButton> buttonsOf(BoxButtons set) {
    switch (set) {
    case BoxButtons::Ok: return {{BoxAnswer::Ok, "ОК", QMessageBox::AcceptRole}};
    case BoxButtons::OkCancel:
        return {{BoxAnswer::Ok, "ОК", QMessageBox::AcceptRole},
                {BoxAnswer::Cancel, "Отмена", QMessageBox::RejectRole}};
    case BoxButtons::YesNo:
        return {{BoxAnswer::Yes, "Да", QMessageBox::YesRole}, {BoxAnswer::No, "Нет", QMessageBox::NoRole}};
    case BoxButtons::YesNoCancel:
        return {{BoxAnswer::Yes, "Да", QMessageBox::YesRole},
                {BoxAnswer::No, "Нет", QMessageBox::NoRole},
                {BoxAnswer::Cancel, "Отмена", QMessageBox::RejectRole}};
    }
    return {};
}

QMessageBox::Icon iconOf(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A question is answered by its buttons alone, as the system's Yes/No box
// is: Escape and the close box would answer "Нет" for the user.
class ButtonsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

}  // namespace

OpenBox::OpenBox(const QString& text) : text_(text) { StatusLine::noteBoxShown(text_); }
OpenBox::~OpenBox() { StatusLine::noteBoxClosed(text_); }

BoxAnswer firstAnswer(BoxButtons set) { return buttonsOf(set).front().answer; }

BoxAnswer QtMessageBoxes::show(const BoxRequest& request) {
    const OpenBox open(request.text);
    QWidget* owner = FocusReturn::currentWindow();
    QMessageBox box(iconOf(request.icon), request.caption, request.text, QMessageBox::NoButton, owner);
    const auto set = buttonsOf(request.buttons);
    std::vector<QPushButton*> buttons;
    for (const auto& b : set) buttons.push_back(box.addButton(QString::fromUtf8(b.text), b.role));
    if (request.defaultButton >= 0 && request.defaultButton < int(buttons.size()))
        box.setDefaultButton(buttons[request.defaultButton]);
    // Escape and the close box: Cancel where the set has it, otherwise the
    // only or last button; in a Yes/No box, neither.
    QPushButton* escape = buttons.back();
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].answer == BoxAnswer::Cancel) escape = buttons[i];
    ButtonsOnly buttonsOnly;
    if (request.buttons == BoxButtons::YesNo)
        box.installEventFilter(&buttonsOnly);
    else
        box.setEscapeButton(escape);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return set[i].answer;
    return request.buttons == BoxButtons::YesNo ? BoxAnswer::No
           : request.buttons == BoxButtons::Ok  ? BoxAnswer::Ok
                                                : BoxAnswer::Cancel;
}

}  // namespace velmora
