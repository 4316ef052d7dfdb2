#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace velmora {

// One ini file, read and written one key at a time. A missing file, section or
// key reads as "" (or 0); a write creates the file and the section when needed
// and changes only its own line. UTF-8 text.
// A write replaces the file whole through a side file, and is done only once
// it is on the disk: the side file's write, its flush to the disk and its
// close are each checked before the rename, then the folder is flushed. A
// failure at any step (a full disk, a failing disk or network share, a folder
// or file the user may not write) leaves the file as it was (after the
// rename, the old file is put back), leaves no side file, and reports false
// and, through `reason`, the system's words for why. A link at the name stays
// a link: the file it leads to is the one replaced.
// A value that would not stay on its one line (see fitsOnALine) is never
// written: the write fails, the file untouched.
// Quotes: a read takes the blanks off both ends of a value, then one pair of
// double or single quotes around what is left. So a value with a blank at an
// end, or one enclosed in quotes itself, is written inside double quotes of
// its own (the folder `/srv/Склад ` as `Backup_Path="/srv/Склад "`), and
// every value reads back exactly as it was written.
// Only a regular file of at most kMaxSize bytes is an ini file: anything else
// at the name (a folder, a named pipe, a device, a file of megabytes) reads as
// a missing file, and a write there fails with the reason, leaving it as it is
// (what is no regular file at all, before even a lock file is made for it).
// Neither ever waits on a pipe or reads without end. Nor does a write make a
// file past the bound, which every later read would take for no file.
// A write's read, change and rename are one step for every instance of the
// program and every thread: each holds the lock of a hidden file of its own
// beside the file the name leads to (lockPath) from before its read until
// after its rename, so two writes at one moment both land, whichever name
// (a link, another spelling of the folder) each was given. One that finds
// the lock held tries again for kLockWaitMs, then fails with kBusyReason, the
// file untouched; another write takes milliseconds, and a stopped instance
// must not stop this one. Where no lock file can be made (a folder the user
// may not write), the write goes on without it and fails as it always did.
// Holding the lock, a write first removes the side files that earlier writes
// stopped in the middle (killed, the machine switched off) left beside the
// file: only names of exactly the form of its own side files, never another
// file. Reads take no lock: the rename replaces the file in one step.
class IniFile {
public:
    using Entries = QList<std::pair<QString, QString>>;

    // The program's ini files hold a few keys, a few hundred bytes; a
    // megabyte is thousands of times any real one and still read at once.
    static constexpr qint64 kMaxSize = qint64(1) << 20;
    // How long a write waits for another's lock, trying again every
    // kLockRetryMs, before it gives up with kBusyReason.
    static constexpr int kLockWaitMs = 2000;
    static constexpr int kLockRetryMs = 10;
    static inline const QString kBusyReason = QStringLiteral("Файл сейчас записывает другая копия программы");
    // A link at the name that leads to another file each time the write has
    // taken the lock of the one it led to before: after kRelinkTries such
    // turns the write gives up with kRelinkedReason, the files untouched.
    static constexpr int kRelinkTries = 8;
    static inline const QString kRelinkedReason =
        QStringLiteral("Ссылку на файл всё время перенаправляет другая программа");

    explicit IniFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }
    // The hidden file whose lock a write holds: ".<name>-lock" beside the
    // file the path leads to, <name> being that file's own name: a link at
    // the name is followed, link by link, as the write follows it to the file
    // it replaces; the folder part of each is kept as written, for the system
    // to resolve, so every spelling of one folder gives one lock. Bytes of a
    // name that are not UTF-8 are kept (see pathFromBytes). Made when
    // missing, never removed, nothing written into it; its name is never one
    // of the side files' (".<name>-side-XXXXXX"). "" for a path that names
    // no file.
    QString lockPath() const;
    // Whether there is an ini file to read at the path: a regular file the
    // user may read, of at most kMaxSize bytes.
    bool readable() const;

    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    // The leading number of the value; none reads as 0. A number beyond the
    // range of int reads as the nearest end of the range, never wrapped.
    int readInt(const QString& section, const QString& key, int fallback = 0) const;
    [[nodiscard]] bool writeString(const QString& section, const QString& key, const QString& value,
                                   QString* reason = nullptr) const;
    [[nodiscard]] bool writeInt(const QString& section, const QString& key, int value,
                                QString* reason = nullptr) const;
    // Several keys of one section in one replacement of the file: all of
    // them are written or none. The file is as after one write per key.
    [[nodiscard]] bool writeStrings(const QString& section, const Entries& entries, QString* reason = nullptr) const;
    // The same, but each key named in `whereMissing` only where the section
    // lacks it as the file stands when it is read under the write's lock (a
    // key there with an empty value is not lacking): one the file holds
    // keeps its value, whoever wrote it. Where that leaves nothing to write,
    // the file is not touched at all, and the write succeeds.
    [[nodiscard]] bool writeStrings(const QString& section, const Entries& entries, const QStringList& whereMissing,
                                    QString* reason = nullptr) const;
    // Whether writeStrings(section, entries, whereMissing) would be taken as
    // the file is now, writing nothing: for a save made of several writes,
    // so that it is refused before the first rather than halfway.
    [[nodiscard]] bool wouldTake(const QString& section, const Entries& entries, QString* reason = nullptr) const;
    [[nodiscard]] bool wouldTake(const QString& section, const Entries& entries, const QStringList& whereMissing,
                                 QString* reason = nullptr) const;

    // Whether `text` stays on one line of the file as it is read back: it
    // holds no NUL and no line break (LF, CR, or another separator a reader
    // may split lines at: VT, FF, NEL, U+2028, U+2029).
    static bool fitsOnALine(const QString& text);

    // Test seam: asked before each step of a write ("read", "open", "write",
    // "flush", "close", "commit" the rename, "sync" the folder's flush),
    // before each try to take its lock ("lock"), and by reads and writes
    // alike between looking at what is at the path and opening it
    // ("opening"), with the file's path; a reason it returns makes that step
    // fail with it as the system's would. Asked too before the rename swaps
    // the new file with the old ("exchange") and before it gives the old one
    // a second name ("link"): a reason there stands for a file system that
    // cannot, and the next way is taken. Pass nullptr to clear.
    using FaultSeam = std::function<QString(const QString& step, const QString& path)>;
    static void setFaultSeam(FaultSeam seam);

private:
    QString path_;
};

}  // namespace velmora
