#include "platform/StatusText.h"

namespace velmora {

namespace {
std::uint64_t& shownOrder() {
    static std::uint64_t last = 0;
    return last;
}
}  // namespace

std::uint64_t nextShownOrder() { return ++shownOrder(); }

std::uint64_t lastShownOrder() { return shownOrder(); }

StatusText& StatusText::operator=(const QString& text) {
    text_ = text;
    setOrder_ = nextShownOrder();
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
    setOrder_ = nextShownOrder();
    runLatest_ = text == runFirst_ ? QString() : text;
}

void StatusText::beginProgress(const QString& text) {
    text_ = text;
    setOrder_ = nextShownOrder();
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
