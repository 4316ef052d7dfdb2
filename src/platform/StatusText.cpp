#include "platform/StatusText.h"

namespace velmora {

StatusText& StatusText::operator=(const QString& text) {
    text_ = text;
    if (inProgress_) {
        // The run has ended: its last text comes before the outcome.
        inProgress_ = false;
        if (!runLatest_.isEmpty()) addNews(runLatest_, true);
    }
    addNews(text, false);
    return *this;
}

void StatusText::setProgress(const QString& text) {
    text_ = text;
    if (!inProgress_) {
        inProgress_ = true;
        runFirst_ = text;
        runLatest_.clear();
        addNews(text, true);
        return;
    }
    runLatest_ = text == runFirst_ ? QString() : text;
}

void StatusText::dropProgress() {
    news_.removeIf([](const News& n) { return n.progress; });
    inProgress_ = false;
    runLatest_.clear();
}

void StatusText::addNews(const QString& text, bool progress) {
    // A list writes its text once per row: one outcome.
    if (!news_.isEmpty() && news_.constLast().text == text) {
        news_.last().progress = news_.constLast().progress && progress;
        return;
    }
    news_.append({text, progress});
    if (news_.size() > kMaxNews) news_.removeFirst();
}

QStringList StatusText::takeNews() {
    QStringList texts;
    for (const News& n : std::exchange(news_, {})) texts << n.text;
    return texts;
}

}  // namespace velmora
