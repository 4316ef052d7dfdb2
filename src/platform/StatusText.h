#pragma once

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
// the last when an outcome or the end of the pass follows the run. The ones
// between would drown what the pass ends with.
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

    // A progress text (see above): it goes on the run going on, or begins one.
    void setProgress(const QString& text);
    // A progress text that begins a run of its own (the next stage of a pass):
    // news at once; the run going on ends without its last text told.
    void beginProgress(const QString& text);
    // The pass has ended: the last text of its run not told yet is news now.
    // Before a box that says how it ended, the status line must tell it at
    // once, so nothing of the pass is told behind the box.
    void endProgress();

    // The text set last.
    const QString& text() const { return text_; }
    // How many texts have been set so far: a count that stays where it is
    // tells that nobody set one since.
    std::uint64_t sets() const { return sets_; }
    operator const QString&() const { return text_; }

    // The texts to tell since the last call, oldest first.
    QStringList takeNews();
    bool hasNews() const { return !news_.isEmpty(); }

private:
    void addNews(const QString& text);

    QString text_;
    std::uint64_t sets_ = 0;
    // Far more than one second of work sets; a status that nobody reads
    // keeps only its latest texts.
    static constexpr qsizetype kMaxNews = 64;
    QStringList news_;
    // The progress run going on: its first text, and its latest one not told.
    bool inProgress_ = false;
    QString runFirst_;
    QString runLatest_;
};

}  // namespace velmora
