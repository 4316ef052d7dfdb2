#include "platform/StatusText.h"

namespace velmora {

StatusText& StatusText::operator=(const QString& text) {
    text_ = text;
    ++sets_;
    // The run has ended: its last text comes before the outcome.
    endProgress();
    addNews(text);
    return *this;
}

void StatusText::setProgress(const QString& text) {
    if (!inProgress_) {
        beginProgress(text);
        return;
    }
    text_ = text;
    ++sets_;
    runLatest_ = text == runFirst_ ? QString() : text;
}

void StatusText::beginProgress(const QString& text) {
    text_ = text;
    ++sets_;
    inProgress_ = true;
    runFirst_ = text;
    runLatest_.clear();
    addNews(text);
}

void StatusText::endProgress() {
    if (!inProgress_) return;
    inProgress_ = false;
    if (!runLatest_.isEmpty()) addNews(runLatest_);
}

void StatusText::addNews(const QString& text) {
    // A list writes its text once per row: one outcome.
    if (!news_.isEmpty() && news_.constLast() == text) return;
    news_.append(text);
    if (news_.size() > kMaxNews) news_.removeFirst();
}

QStringList StatusText::takeNews() { return std::exchange(news_, {}); }

}  // namespace velmora
