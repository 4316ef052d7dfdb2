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
//
// It holds its text rather than being one, so every change goes through the
// setters below and none (a clear(), an append()) escapes the news.
class StatusText {
public:
    StatusText(const QString& initial = {}) : text_(initial) {}
    StatusText(const StatusText& other) = default;

    // An outcome (or a text of its own): news, and the end of a progress run.
    StatusText& operator=(const QString& text);
    StatusText& operator=(const StatusText& other) { return *this = other.text_; }
    // A text set before a box, set again once the box is answered. Not a
    // no-op: once the status line has told it while the box was open and the
    // user has answered, a text set again is told again, and a screen reader
    // hears it. One call stands for any number of sets in a row (a text set
    // again right after itself counts once).
    void setAgainAfterBox(const QString& text) { *this = text; }

    // A progress text (see above).
    void setProgress(const QString& text);
    // The pass has ended and a box says how: its progress not told yet is no
    // news any more, and none of it is told behind the box.
    void dropProgress();

    // The text set last.
    const QString& text() const { return text_; }
    operator const QString&() const { return text_; }

    // The texts to tell since the last call, oldest first.
    QStringList takeNews();
    bool hasNews() const { return !news_.isEmpty(); }

private:
    struct News {
        QString text;
        bool progress;
    };
    void addNews(const QString& text, bool progress);

    QString text_;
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
