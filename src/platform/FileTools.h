#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace velmora {

namespace FileTools {
// Which file a name leads to (not following a link it is): the same for
// every name of one file, another once another file takes the name.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId&) const = default;
};

// Each path here goes to the system by its bytes (pathBytes), so a name that
// is not UTF-8 names the file it came from.
// Whether the path leads to a regular file (a link followed).
bool exists(const QString& path);
// Whether the path leads to a folder (a link followed).
bool isFolder(const QString& path);
// Whether this process may write the file or folder the path leads to.
bool mayWrite(const QString& path);
// Removes the name (a link, not what it leads to); true when it is gone.
bool remove(const QString& path);
// Whether anything has the name: a file, a folder, a link (even one that
// points nowhere).
bool nameTaken(const QString& path);
// Moves what has the name `from` (a file, or a link, pipe, socket or device
// as it is; no folder), never replacing anything: fails when the name `to` is taken, also
// when another program takes it at the same moment. Where the system cannot
// rename without replacing, the file gets `to` as a second name and loses
// `from`; where it keeps no second names either (FAT on some systems), `to`
// is first made as a new empty file, which only then the move replaces.
// Onto another file system, a copy (see copyFile; a regular file only) takes
// the name `to` before `from` is removed, if `from` still has the file copied.
bool moveFile(const QString& from, const QString& to);
// Moves, putting `from` in the place of an existing target in one step: the
// target is at no moment missing, and two such moves onto one name both land.
// With `only`, nothing moves unless the name `to` still leads to that file,
// as looked at right before the rename.
bool replaceFile(const QString& from, const QString& to, const FileId* only = nullptr);
// Gives what has the name `from` (a file, or a link, which is not followed)
// the name `to` as well, so it stays there when another file takes its place
// at `from`. Fails when `to` exists, when `from` is a folder, and where
// the file system keeps no second name of a file (FAT).
bool linkFile(const QString& from, const QString& to);
// Swaps the names of the two files at `a` and `b` in one step: at no moment
// is either name without a file, and nothing is replaced. Unsupported where
// the file system cannot (FAT, some network file systems): nothing has
// changed then, and the caller may take another way.
enum class Exchange { Done, Unsupported, Failed };
Exchange exchangeFiles(const QString& a, const QString& b);
// Copies the file at `from` to `to` byte for byte, with its permission bits
// where the file system keeps them. The copy is written under a side name
// (see makeSideFile) in the folder `to` leads into (resolvedFolderOf), and
// written to the disk, before it takes the name `to` the way moveFile does;
// it never takes one that is taken, even by a link that points nowhere or at
// the same moment. A failed copy leaves no file, and a stopped one only its
// side file. Never for a database file a connection may hold (see
// syncToDisk). `copied`, where given, is told which file was read: the one
// `from` led to when it was opened.
bool copyFile(const QString& from, const QString& to, FileId* copied = nullptr);
// A new empty file "Kv<4 letters or digits>.part" in `folder`, with the
// permission bits `permissions` less the user's mask, for a copy to be made
// in before it takes its name: one no other copy uses. One left by a copy
// that never ended (the machine stopped) is never taken for anything, and
// may be removed by hand. "" when none can be made there.
QString makeSideFile(const QString& folder, int permissions);
// Which file has the name now (see FileId); all zero where none has.
FileId fileId(const QString& path);
// What has a name, as one look at it finds it (the name itself, a link not
// followed): whether anything is there, whether it leads to a folder, which
// file it is; and the permission bits and owning group of the file it leads
// to (-1 each where it leads nowhere).
// What a name is, or leads to: a regular file, a folder, a link, a named
// pipe, a socket, a device.
enum class Kind { None, File, Folder, Link, Pipe, Socket, Device };
struct Found {
    bool taken = false;
    Kind kind = Kind::None;   // the name itself
    Kind leads = Kind::None;  // what it leads to, a link followed (None: nowhere)
    bool folder = false;      // it leads to a folder
    FileId id;                // the name itself
    FileId leadsTo;           // what it leads to
    int bits = -1;
    qint64 group = -1;
    // Something there that is not a folder itself: a file, a link (wherever
    // it leads), a pipe, a socket, a device; the user's, to keep.
    bool file() const { return taken && kind != Kind::Folder; }
};
Found lookAt(const QString& path);
// Makes at `to`, never replacing anything, a twin of what has the name `from`
// where that is no regular file nor folder: a link that leads where it leads
// (a relative target written anew so that it does from the folder of `to`:
// "../" and the target where that folder lies in the link's own, else the
// link's folder and the target), a named pipe, socket or device of the same
// kind, device number and bits. False where `to` is taken, or the file
// system there cannot hold that kind (FAT holds no links nor pipes), or the
// user may not make it (a device). `twinned`, where given, is told which one
// was twinned (its FileId as a look at `from` finds it).
bool makeTwin(const QString& from, const QString& to, FileId* twinned = nullptr);
// An exclusive lock on the file at `path`, a file of its own (made when
// missing, with the read and write bits and the group of the folder the path
// leads into, see resolvedFolderOf; never removed; nothing is ever written
// into it). One descriptor holds it at a time, of another process or of
// this one (Busy for the rest), until unlock() closes it; a process that ends
// lets it go. Failed when the file cannot be made or opened there, or the
// system keeps no locks. A lock is held only while the file locked is the
// one at the name: one removed or replaced by another program as it is
// taken is dropped and the file now at the name taken instead (at most
// kLockTurns times, then Failed); one replaced later is told by stillLocked.
enum class Lock { Held, Busy, Failed };
Lock lock(const QString& path, int& descriptor);
// The same for the file `name` in the folder held open as `folder`: no link
// is followed to it, and opening it never waits (a pipe put there). Where it
// fails, `why` (if given) gets the cause in words.
Lock lockIn(int folder, const QByteArray& name, int& descriptor, QString* why = nullptr);
constexpr int kLockTurns = 8;
inline const QString kLockReplacedReason = QStringLiteral("его всё время удаляет или заменяет другая программа");
// Whether the lock `descriptor` holds is still the lock of the file at the
// name: the file it locked has not been removed or replaced by another
// program since (a writer that lost it keeps no one out, and must not go on
// as if it did). lockedAt for a name in a folder held open, stillLocked for
// the path lock() was given.
bool lockedAt(int folder, const QByteArray& name, int descriptor);
bool stillLocked(int descriptor, const QString& path);
void unlock(int descriptor);
// Gives the file at `path` the owning group `group`; false where the user
// may not (not a member of that group).
bool setGroup(const QString& path, qint64 group);
// The permission bits (read, write, run for owner, group and others) of the
// file at `path`; -1 when there is none.
int permissionBits(const QString& path);
bool setPermissionBits(const QString& path, int bits);
// Writes what the system holds of the file or folder at `path` (a folder:
// its names) to the disk, so a crash of the machine cannot undo it. It opens
// the file: never a database file a connection may hold, as closing any
// descriptor of a file drops every lock the process holds on it.
bool syncToDisk(const QString& path);
// Test seam: while set, every step above that changes a file asks it first
// and fails when it returns false (a full disk, a file held open): moveFile,
// replaceFile, linkFile and exchangeFiles as "move", copyFile as "copy",
// setPermissionBits as "permissions", setGroup as "group", syncToDisk as
// "sync", makeFolder as "folder", lock as "lock" (`to` empty). exchangeFiles
// then asks "exchange": false there stands for a system that cannot swap two
// names (Unsupported). Where moveFile or copyFile gives a file its name, it
// is asked "noreplace" before renaming without replacing and "hardlink"
// before giving a second name: false there stands for a system that offers
// neither (the next way is taken then); and "claimed" once the last way has
// claimed the name with a new empty file, right before the rename over that
// claim (false: the rename fails). makeTwin asks "twin" (false: the file
// system there cannot hold that kind). Pass nullptr to clear.
using FaultSeam = std::function<bool(const QString& operation, const QString& from, const QString& to)>;
void setFaultSeam(FaultSeam seam);
// Creates the folder with every missing parent; true when it exists afterwards.
bool makeFolder(const QString& path);
// The folder of a file's path, with its trailing separator: "/data/base/x.mdb"
// gives "/data/base/". A bare name gives "".
QString folderOf(const QString& filePath);
// `folder` with exactly one trailing separator ("" stays "").
QString withSeparator(const QString& folder);
// The "%1\Name" masks of the program: folder (with or without separator) + name.
QString join(const QString& folder, const QString& name);
}  // namespace FileTools

// Local date and time by the mask "YMD-h-m-s": 20261212-09-05-07.
QString dateStamp(const QDateTime& t);

// A long text of the program by name ("Str1".."Str30"); "" when there is none.
QString stringResource(const QString& name);

}  // namespace velmora
