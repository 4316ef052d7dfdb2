#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace velmora {

// The status text shared by name (Mes_O): read as the text set last, like any
// text. It also keeps every text set since the status line last took them, in
// order, so a text replaced at once, or set again unchanged, is still told.
// A text set again right after itself counts once.
//
// A text that only tells how far a running pass has come (a count going up,
// the table being read) is progress, not an outcome: it is shown like any
// text, but of a run of progress texts only the first is news at once, and
// the last when an outcome follows the run. The ones between would drown what
// the pass ends with.
class StatusText : public QString {
public:
    StatusText(const QString& initial = {}) : QString(initial) {}
    StatusText(const StatusText& other) = default;

    // An outcome (or a text of its own): news, and the end of a progress run.
    StatusText& operator=(const QString& text);
    StatusText& operator=(const StatusText& other) { return *this = static_cast<const QString&>(other); }

    // A progress text (see above).
    void setProgress(const QString& text);
    // The pass has ended and a box says how: its progress not told yet is no
    // news any more, and none of it is told behind the box.
    void dropProgress();

    // The texts to tell since the last call, oldest first.
    QStringList takeNews();
    bool hasNews() const { return !news_.isEmpty(); }

private:
    struct News {
        QString text;
        bool progress;
    };
    void addNews(const QString& text, bool progress);

    // Far more than one second of work sets; a status that nobody reads
    // keeps only its latest texts.
    static constexpr qsizetype kMaxNews = 64;
    QList<News> news_;
    // The progress run going on: its first text, and its latest one not told.
    bool inProgress_ = false;
    QString runFirst_;
    QString runLatest_;
};

}  // namespace velmora
