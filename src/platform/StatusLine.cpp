#include "platform/StatusLine.h"

#include "platform/Accessibility.h"
#include "platform/StatusText.h"

#include <QAccessible>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The texts of the boxes shown now or closed since the user's last key or click.
struct BoxText {
    QString text;
    int open = 0;
    quint64 closedAt = 0;
};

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

BoxText* boxText(const QString& text) {
    auto& texts = boxTexts();
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const BoxText& b) { return b.text == text; });
    return found == texts.end() ? nullptr : &*found;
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
    BoxText* box = boxText(comparable(text));
    if (!box || box->open == 0) return;
    --box->open;
    box->closedAt = userInputCount();
}

}  // namespace velmora
