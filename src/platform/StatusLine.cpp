#include "platform/StatusLine.h"

#include "platform/Accessibility.h"
#include "platform/StatusText.h"

#include <QAccessible>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The texts of the boxes shown now, and of the last few closed since the
// user's last key or click, those in the order they closed. A status text
// that repeats a box comes right after it; boxes that follow one another
// with no input between (a script's clicks, a long session of them) must
// not make the memory grow.
struct BoxText {
    QString text;
    int open = 0;
    quint64 closedAt = 0;
};

constexpr std::size_t kClosedKept = 8;

std::vector<BoxText>& boxTexts() {
    static std::vector<BoxText> texts;
    return texts;
}

// Line breaks and runs of blanks aside, as a box and a status line show a text.
QString comparable(const QString& text) { return text.simplified(); }

void forgetOldBoxes() {
    auto& texts = boxTexts();
    const quint64 now = userInputCount();
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [now](const BoxText& b) { return b.open == 0 && b.closedAt != now; }),
                texts.end());
}

std::vector<BoxText>::iterator findBoxText(const QString& text) {
    auto& texts = boxTexts();
    return std::find_if(texts.begin(), texts.end(), [&](const BoxText& b) { return b.text == text; });
}

BoxText* boxText(const QString& text) {
    const auto found = findBoxText(text);
    return found == boxTexts().end() ? nullptr : &*found;
}

// A box has closed for good: its text goes after the others closed, and the
// earliest closed beyond the last few are forgotten.
void keepClosed(std::vector<BoxText>::iterator closed) {
    auto& texts = boxTexts();
    std::rotate(closed, closed + 1, texts.end());
    std::size_t kept = 0;
    for (auto it = texts.end(); it != texts.begin();) {
        --it;
        if (it->open == 0 && ++kept > kClosedKept) it = texts.erase(it);
    }
}

}  // namespace

StatusLine::StatusLine(const QString& text, QWidget* parent)
    : QLabel(text, parent), toldNow_{text} {
    // The watch on input first: the count read here is the one the next text meets.
    installAccessibility();
    toldAt_ = userInputCount();
}

void StatusLine::showText(const QString& text) {
    show(text);
    startBatch();
    tell(text);
}

void StatusLine::showText(StatusText& status) {
    const QStringList news = status.takeNews();
    show(status);
    startBatch();
    for (const QString& text : news) tell(text);
}

void StatusLine::startBatch() {
    const quint64 now = userInputCount();
    if (now != toldAt_) {
        // The user has done something since: all is news again.
        toldBefore_.clear();
        toldNow_.clear();
        toldAt_ = now;
        return;
    }
    toldBefore_ = std::exchange(toldNow_, {});
}

void StatusLine::show(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    adjustSize();
    QAccessibleEvent name(this, QAccessible::NameChanged);
    tellAssistiveTechnology(name);
}

void StatusLine::tell(const QString& news) {
    const bool repeated = toldNow_.contains(news) || toldBefore_.contains(news);
    forgetOldBoxes();
    const bool inBox = boxText(comparable(news)) != nullptr;
    if (!repeated) toldNow_.append(news);
    if (!repeated && !inBox && !news.isEmpty()) announce(this, news);
}

void StatusLine::noteBoxShown(const QString& text) {
    forgetOldBoxes();
    const QString key = comparable(text);
    if (BoxText* box = boxText(key))
        ++box->open;
    else
        boxTexts().push_back({key, 1, 0});
}

void StatusLine::noteBoxClosed(const QString& text) {
    const auto box = findBoxText(comparable(text));
    if (box == boxTexts().end() || box->open == 0) return;
    --box->open;
    box->closedAt = userInputCount();
    if (box->open == 0) keepClosed(box);
}

}  // namespace velmora
