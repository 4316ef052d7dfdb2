#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace velmora {

// The status text shared by name (Mes_O): read as the text set last, like any
// text. It also keeps every text set since the status line last took them, in
// order, so a text replaced at once, or set again unchanged, is still told.
// A text set again right after itself counts once.
class StatusText : public QString {
public:
    StatusText(const QString& initial = {}) : QString(initial) {}
    StatusText(const StatusText& other) = default;

    StatusText& operator=(const QString& text);
    StatusText& operator=(const StatusText& other) { return *this = static_cast<const QString&>(other); }

    // The texts set since the last call, oldest first.
    QStringList takeNews();
    bool hasNews() const { return !news_.isEmpty(); }

private:
    // Far more than one second of work sets; a status that nobody reads
    // keeps only its latest texts.
    static constexpr qsizetype kMaxNews = 64;
    QStringList news_;
};

}  // namespace velmora
