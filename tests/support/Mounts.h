#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

// A mount of the test's own, unmounted again whatever the test did. Only
// where the machine lets the test mount (as root, as a rule).
class Mount {
public:
    Mount() = default;
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() {
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {where_});
    }
    // A small file system of its own over `folder`.
    bool smallDisk(const QString& folder, int kilobytes) {
        QDir().mkpath(folder);
        return run(folder, {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                            QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), folder});
    }
    // A FAT file system of its own over `folder`, as on a USB stick or an old
    // Windows disk: a file of `kilobytes` made one by mkfs.fat and mounted by
    // fusefat. It keeps no second names, links or pipes, and renames neither
    // without replacing nor by swapping. Only where both tools are installed.
    bool fat(const QString& folder, const QString& image, int kilobytes) {
        QDir().mkpath(folder);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kilobytes) * 1024)) return false;
        file.close();
        if (QProcess::execute(QStringLiteral("mkfs.fat"), {QStringLiteral("-S"), QStringLiteral("512"), image}) != 0)
            return false;
        return run(folder, {}, QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, folder});
    }
    // The file or folder at `path` bound onto itself, to be made read-only.
    bool bind(const QString& path) { return run(path, {QStringLiteral("--bind"), path, path}); }
    // Nothing below the mount can be written from now on, not even by root.
    bool makeReadOnly() {
        return mounted_ && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"),
                                                                       where_}) == 0;
    }
    bool mounted() const { return mounted_; }

private:
    bool run(const QString& where, const QStringList& arguments, const QString& program = QStringLiteral("mount"),
             const QStringList& programArguments = {}) {
        if (mounted_) return false;
        where_ = where;
        mounted_ = QProcess::execute(program, programArguments.isEmpty() ? arguments : programArguments) == 0;
        return mounted_;
    }
    QString where_;
    bool mounted_ = false;
};

// A folder, or one file, that this process may not write, as on a CD or a
// read-only share, until the end of the test. Root, whom no permission bit
// stops, gets a read-only mount (a small file system over the folder, made
// before anything is put into it, or the file bound onto itself), where the
// machine lets the test mount; anyone else has the write bits taken away.
class ReadOnlyPlace {
public:
    enum Kind { Folder, File };
    // A folder is made here, empty; a file must be there when seal() is called.
    ReadOnlyPlace(const QString& path, Kind kind) : path_(path), kind_(kind) {
        if (kind == Folder) {
            QDir().mkpath(path);
            if (::geteuid() == 0) mount_.smallDisk(path, 8 * 1024);
        }
    }
    ~ReadOnlyPlace() {
        if (sealedByBits_) ::chmod(QFile::encodeName(path_).constData(), kind_ == Folder ? 0755 : 0644);
    }
    // True when the place cannot be written now.
    bool seal() {
        if (::geteuid() == 0) {
            if (kind_ == File) mount_.bind(path_);
            mount_.makeReadOnly();
        } else {
            sealedByBits_ = ::chmod(QFile::encodeName(path_).constData(), kind_ == Folder ? 0555 : 0444) == 0;
        }
        return !QFileInfo(path_).isWritable();
    }

private:
    QString path_;
    Kind kind_;
    Mount mount_;
    bool sealedByBits_ = false;
};

}  // namespace velmora::test
