#pragma once

#include "platform/FileDialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// Test dialogs answering from a queue; every request is recorded. A dialog with
// no answer queued is recorded as unexpected and cancelled. As with the
// scripted boxes, `whileOpen` runs while the dialog is open, before it is
// answered: the message loop a real dialog runs (timers, presses behind it).
class ScriptedFileDialogs : public FileDialogs {
public:
    void queueFile(std::optional<QString> answer, std::function<void()> whileOpen = {}) {
        files_.push_back({std::move(answer), std::move(whileOpen)});
    }
    void queueFolder(std::optional<QString> answer, std::function<void()> whileOpen = {}) {
        folders_.push_back({std::move(answer), std::move(whileOpen)});
    }
    std::optional<QString> openFile(const OpenFileRequest& request) override;
    std::optional<QString> chooseFolder(const QString& title) override;

    const std::vector<OpenFileRequest>& fileRequests() const { return fileRequests_; }
    const std::vector<QString>& folderRequests() const { return folderRequests_; }
    const std::vector<QString>& failures() const { return failures_; }

private:
    struct Answer {
        std::optional<QString> answer;
        std::function<void()> whileOpen;
    };
    static std::optional<QString> answerNext(std::deque<Answer>& queue);

    std::deque<Answer> files_;
    std::deque<Answer> folders_;
    std::vector<OpenFileRequest> fileRequests_;
    std::vector<QString> folderRequests_;
    std::vector<QString> failures_;
};

}  // namespace velmora
