#include "platform/MessageBoxes.h"

#include "platform/FocusReturn.h"
#include "platform/StatusLine.h"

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

// While a box shows its text, and until the user's next key or click after
// it, the status line does not say that text again.
class TextInBox {
public:
    explicit TextInBox(const QString& text) : text_(text) { StatusLine::noteBoxShown(text_); }
    ~TextInBox() { StatusLine::noteBoxClosed(text_); }
    TextInBox(const TextInBox&) = delete;
    TextInBox& operator=(const TextInBox&) = delete;

private:
    QString text_;
};

}  // namespace

BoxAnswer QtMessageBoxes::show(const BoxRequest& request) {
    const FocusReturn focusReturn;
    const TextInBox shown(request.text);
    QWidget* owner = FocusReturn::currentWindow();
    QMessageBox box(iconOf(request.icon), request.caption, request.text, QMessageBox::NoButton, owner);
    const auto set = buttonsOf(request.buttons);
    std::vector<QPushButton*> buttons;
    for (const auto& b : set) buttons.push_back(box.addButton(QString::fromUtf8(b.text), b.role));
    if (request.defaultButton >= 0 && request.defaultButton < int(buttons.size()))
        box.setDefaultButton(buttons[request.defaultButton]);
    // Escape and the close box: Cancel where the set has it, otherwise the only/last button.
    QPushButton* escape = buttons.back();
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].answer == BoxAnswer::Cancel) escape = buttons[i];
    if (request.buttons == BoxButtons::YesNo) escape = nullptr;
    if (escape) box.setEscapeButton(escape);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return set[i].answer;
    return request.buttons == BoxButtons::YesNo ? BoxAnswer::No
           : request.buttons == BoxButtons::Ok  ? BoxAnswer::Ok
                                                : BoxAnswer::Cancel;
}

void ScriptedMessageBoxes::expect(BoxAnswer answer, const QString& textPart, std::function<void()> whileOpen) {
    script_.push_back({answer, textPart, std::move(whileOpen)});
}

BoxAnswer ScriptedMessageBoxes::show(const BoxRequest& request) {
    // Where the focus goes after the box, and what the status line says, as
    // with a real one.
    const FocusReturn focusReturn;
    const TextInBox shown(request.text);
    shown_.push_back(request);
    // Copied: a box shown while this one is open may clear the script or
    // change the action for every box.
    const WhileOpen everyBox = whileOpen_;
    if (script_.empty()) {
        failures_.push_back(QStringLiteral("unexpected box \"%1\": %2").arg(request.caption, request.text));
        if (everyBox) everyBox(request);
        return buttonsOf(request.buttons).front().answer;
    }
    const Step step = script_.front();
    script_.pop_front();
    if (!step.textPart.isEmpty() && !request.text.contains(step.textPart)) {
        failures_.push_back(QStringLiteral("box \"%1\": %2 does not contain %3")
                                .arg(request.caption, request.text, step.textPart));
    }
    if (step.whileOpen) step.whileOpen();
    if (everyBox) everyBox(request);
    return step.answer;
}

}  // namespace velmora
