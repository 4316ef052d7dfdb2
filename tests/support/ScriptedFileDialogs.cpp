/*
 * Answers the program's file and folder dialogs from two separate queues, noting each request
 * before looking for its answer, so an unexpected dialog is on record too.
 */
#include "support/ScriptedFileDialogs.h"

#include "platform/FocusReturn.h"

namespace velmora {

// The answer leaves the queue before `whileOpen` runs, so a dialog opened from there takes the
// next one. The queue must not be empty.
std::optional<QString> ScriptedFileDialogs::answerNext(std::deque<Answer>& queue) {
    const Answer next = queue.front();
    queue.pop_front();
    if (next.whileOpen) next.whileOpen();
    return next.answer;
}

std::optional<QString> ScriptedFileDialogs::openFile(const OpenFileRequest& request) {
    const FocusReturn focusReturn;
    fileRequests_.push_back(request);
    if (files_.empty()) {
        failures_.push_back(QStringLiteral("unexpected open-file dialog \"%1\"").arg(request.title));
        return std::nullopt;
    }
    return answerNext(files_);
}

std::optional<QString> ScriptedFileDialogs::chooseFolder(const QString& title) {
    const FocusReturn focusReturn;
    folderRequests_.push_back(title);
    if (folders_.empty()) {
        failures_.push_back(QStringLiteral("unexpected folder chooser \"%1\"").arg(title));
        return std::nullopt;
    }
    return answerNext(folders_);
}

}  // namespace velmora
