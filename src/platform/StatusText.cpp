#include "platform/StatusText.h"

namespace velmora {

StatusText& StatusText::operator=(const QString& text) {
    QString::operator=(text);
    // A list writes its text once per row: one outcome.
    if (news_.isEmpty() || news_.constLast() != text) news_.append(text);
    if (news_.size() > kMaxNews) news_.removeFirst();
    return *this;
}

QStringList StatusText::takeNews() { return std::exchange(news_, {}); }

}  // namespace velmora
