#include "support/ScriptedMessageBoxes.h"

namespace velmora {

void ScriptedMessageBoxes::expect(BoxAnswer answer, const QString& textPart, std::function<void()> whileOpen) {
    script_.push_back({answer, textPart, std::move(whileOpen)});
}

BoxAnswer ScriptedMessageBoxes::show(const BoxRequest& request) {
    // Where the focus goes after the box, and what the status line says, as
    // with a real one.
    const OpenBox open(request);
    shown_.push_back(request);
    // Copied: a box shown while this one is open may clear the script or
    // change the action for every box.
    const WhileOpen everyBox = whileOpen_;
    if (script_.empty()) {
        failures_.push_back(QStringLiteral("unexpected box \"%1\": %2").arg(request.caption, request.text));
        if (everyBox) everyBox(request);
        return firstAnswer(request.buttons);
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
