#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace velmora {

// One ini file, read and written one key at a time. A missing file, section or
// key reads as "" (or 0); a write creates the file and the section when needed
// and changes only its own line. UTF-8 text, as editors save it: a leading
// byte-order mark ("UTF-8 with BOM") is no part of the first line and stays
// where it is, lines end in LF or CRLF. read() tells a file that cannot be
// read (the user may not, an I/O error, what is no ini file at all, a name
// that leads nowhere) from one that lacks the key; readString() and
// readInt() read both as missing. A file is missing only where its own name
// is absent from its folder: a link at the name to what is not there (a
// share not mounted) is a file that cannot be read, at every read and write.
// A write replaces the file whole through a side file, and is done only once
// it is on the disk: the side file's write, its flush to the disk and its
// close are each checked before the rename, then the folder is flushed. A
// failure at any step (a full disk, a failing disk or network share, a folder
// or file the user may not write) leaves the file as it was (after the
// rename, the old file is put back), leaves no side file, and reports false
// and, through `reason`, the system's words for why (systemReason). A link
// at the name stays a link: the file it leads to is the one replaced.
// Where the path leads is found once, as the kernel finds it (PathWalk: each
// link on the way followed where it stands, at most 40 in all, the last
// name's too; a "." or a separator after a file's name leads nowhere), and
// the write then works inside that folder through a handle it holds to its
// end: a link on the way repointed meanwhile never moves it elsewhere.
// A value that would not stay on its one line (see fitsOnALine) is never
// written: the write fails, the file untouched.
// Quotes: a read takes the blanks off both ends of a value, then one pair of
// double or single quotes around what is left. So a value with a blank at an
// end, or one enclosed in quotes itself, is written inside double quotes of
// its own (the folder `/srv/Склад ` as `Backup_Path="/srv/Склад "`), and
// every value reads back exactly as it was written.
// Only a regular file of at most kMaxSize bytes is an ini file: anything else
// at the name (a folder, a named pipe, a device, a file of megabytes) cannot
// be read, and a write there fails with the reason, leaving it as it is and
// making nothing beside it. Neither ever waits on a pipe or reads without
// end. Nor does a write make a file past the bound.
// Any write's read, change and rename are one step for every instance of the
// program and every thread: each holds the lock of a hidden file of its own
// beside the file the name leads to (lockPath) from before its read until
// its rename is on the disk, so two writes at one moment both land, whichever
// name (a link, another spelling of the folder) each was given. It holds it
// only while the file it locked is the one at the lock file's name: where
// another program removed or replaced it, the write lets go and starts over.
// One that finds the lock held tries again for kLockWaitMs, then fails with
// kBusyReason, the file untouched; another write takes milliseconds, and a
// stopped instance must not stop this one. A lock that cannot be taken at
// all (no right to make the lock file, a folder or a link in its place, a
// file system that keeps no locks) fails the write with a reason that names
// the lock file.
// A write that leaves every line as the file holds it writes nothing, and
// succeeds. It decides that on the file as no write leaves it: under a
// shared lock of the lock file (opened only to read), or where there is no
// lock file at all, and none was made while it read (no write runs), so it
// needs no right to write the file or its folder and takes no write's lock.
// Only where the lock file cannot be looked at does it take the write's lock.
// Holding the lock, a write first removes the side files that earlier writes
// stopped in the middle (killed, the machine switched off) left beside the
// file: only regular files named exactly as its own side files, never
// another file. Reads take no lock: the rename replaces the file in one step.
class IniFile {
public:
    using Entries = QList<std::pair<QString, QString>>;

    // What a read of one key found: its value; no such file, section or key
    // (a key with an empty value is there); or a file that could not be
    // read, with the reason.
    struct Value {
        enum class State { Found, Absent, Unreadable };
        State state = State::Absent;
        QString text;    // Found: the value, its quotes taken off
        QString reason;  // Unreadable: why, in the system's words
        bool fileThere = false;  // the file was there and was read
        bool found() const { return state == State::Found; }
        bool unreadable() const { return state == State::Unreadable; }
        // The leading number of the text, as readInt() reads it.
        int number() const;
        // What the file holds of the key: its text, or nothing.
        std::optional<QString> stored() const { return found() ? std::optional<QString>(text) : std::nullopt; }
    };

    // A key the caller shows as it read it, with what the file held of it
    // at that read: its value, or nothing where the file lacked it.
    struct Base {
        QString key;
        std::optional<QString> value;
    };
    using Bases = QList<Base>;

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
    // The hidden file whose lock a write holds: lockName() beside the file
    // the path leads to, as the kernel follows it (see above), so every
    // spelling of one folder and every link to one file give one lock. Bytes
    // of a name that are not UTF-8 are kept (see pathFromBytes). Made when
    // missing, never removed, nothing written into it; its name is never one
    // of the side files'. "" for a path that leads to no place for a file
    // (a loop of links, a missing folder, a link to what is not there) or to
    // what is no regular file.
    QString lockPath() const;
    // Whether there is an ini file to read at the path: a regular file the
    // user may read, of at most kMaxSize bytes.
    bool readable() const;

    Value read(const QString& section, const QString& key) const;
    // `fallback` for a key that is missing or a file that cannot be read.
    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    // The leading number of the value; none reads as 0. A number beyond the
    // range of int reads as the nearest end of the range, never wrapped.
    int readInt(const QString& section, const QString& key, int fallback = 0) const;
    [[nodiscard]] bool writeString(const QString& section, const QString& key, const QString& value,
                                   QString* reason = nullptr) const;
    // Several keys of one section in one replacement of the file: all of
    // them are written or none. The file is as after one write per key. Each
    // key named in `leftAsShown`, one the caller shows as the file held it at
    // its last read, is written by what the file holds at the write, read
    // under its lock: where it lacks the key, or still holds the value of
    // that read, the key is written; where it holds anything else, another
    // instance or program changed it since, and it keeps that. `kept`, where
    // given, gets the keys so kept. Where that leaves nothing to write, the
    // file is not touched at all, and the write succeeds: that is decided on
    // the file as no write leaves it (see above). `whileReading`, where
    // given, tells a failure to read what is at the name (nothing was
    // written; a name that leads nowhere too) from any other: a file the
    // user may read but not write, a lock that cannot be had, the write.
    [[nodiscard]] bool writeStrings(const QString& section, const Entries& entries, const Bases& leftAsShown,
                                    QString* reason = nullptr, QStringList* kept = nullptr,
                                    bool* whileReading = nullptr) const;
    // Whether writeStrings(section, entries, leftAsShown) would be taken as
    // the file is now, writing nothing: for a save made of several writes,
    // so that it is refused before the first rather than halfway. One that
    // would write nothing is taken whatever the user may write. Decided, as
    // the write decides it, on the file as no write leaves it.
    [[nodiscard]] bool wouldTake(const QString& section, const Entries& entries, const Bases& leftAsShown,
                                 QString* reason = nullptr, bool* whileReading = nullptr) const;

    // Whether `text` stays on one line of the file as it is read back: it
    // holds no NUL and no line break (LF, CR, or another separator a reader
    // may split lines at: VT, FF, NEL, U+2028, U+2029).
    static bool fitsOnALine(const QString& text);

    // The hidden files a write makes beside the file `name` (its own name,
    // bytes as the file system gives them) in a folder that takes names of
    // at most `nameMax` bytes: ".<name>-lock", and the side files' names up
    // to their six letters, ".<name>-side-". Where the name is too long for
    // that, it is cut at a character and followed by a hash of it whole, so
    // each still names one file only: ".<cut>-<hash>-lock", the hash
    // kHashDigits hex digits of the name's SHA-256 (128 bits: two names that
    // share one are never met).
    static QByteArray lockName(const QByteArray& name, int nameMax);
    static QByteArray sidePrefix(const QByteArray& name, int nameMax);
    static constexpr int kSideLetters = 6;
    static constexpr int kHashDigits = 32;

    // Test seam: asked before each step of a write ("read", "open", "write",
    // "flush", "close", "commit" the rename, "sync" the folder's flush),
    // before each try to take its lock ("lock") or the shared lock of a look
    // at the file where nothing to write is decided ("look"), and by reads and writes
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
