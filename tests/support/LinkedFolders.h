#pragma once

#include "paths/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

// Where the link at `path` leads, however its target is written: the target
// from the link's folder, resolved as far as it leads.
inline QString whereALinkLeads(const QString& path) {
    QByteArray raw(4096, Qt::Uninitialized);
    const ssize_t got = ::readlink(QFile::encodeName(path).constData(), raw.data(), std::size_t(raw.size()));
    raw.truncate(std::max<ssize_t>(got, 0));
    const QString text = QFile::decodeName(raw);
    return resolvedPath(text.startsWith(QLatin1Char('/')) ? text : resolvedFolderOf(path) + QLatin1Char('/') + text);
}

// One folder reached by two spellings. In `<w>` (named in Russian, with
// blanks), "ссылка" is a link to "глубина/внутри", so "<w>/ссылка/../x" is
// "<w>/глубина/x" for the kernel and SQLite, which follow a linked folder
// before the ".." after it; taking the ".." out by its letters would give
// "<w>/x" instead.
class LinkedFolders {
public:
    explicit LinkedFolders(const QString& base) {
        const QString made = base + QStringLiteral("/пути «ссылки» 😀");
        EXPECT_TRUE(QDir().mkpath(made + QStringLiteral("/глубина/внутри")));
        w_ = QFileInfo(made).canonicalFilePath();
        EXPECT_TRUE(QFile::link(deep(QStringLiteral("внутри")), w_ + QStringLiteral("/ссылка")));
    }

    QString w() const { return w_; }
    // `name` where the kernel finds it: in "<w>/глубина".
    QString deep(const QString& name) const { return w_ + QStringLiteral("/глубина/") + name; }
    // `name` written through the link and "..": "<w>/ссылка/../<name>".
    QString roundabout(const QString& name) const { return w_ + QStringLiteral("/ссылка/../") + name; }
    // Where taking ".." out by its letters leads: "<w>/<name>".
    QString byLetters(const QString& name) const { return w_ + QLatin1Char('/') + name; }

private:
    QString w_;
};

// A folder copied from an old Windows disk, its name in cp1251 ("Склад
// «старый»", no UTF-8), reached through a link named in Russian, "<w>/диск
// «Д»"; and beside it a folder named as Qt reads that name, each byte that
// is not UTF-8 a U+FFFD: where a path that lost the bytes leads.
class UndecodedFolder {
public:
    explicit UndecodedFolder(const QString& base) {
        const QString made = base + QStringLiteral("/старый диск «Д»");
        EXPECT_TRUE(QDir().mkpath(made));
        w_ = QFileInfo(made).canonicalFilePath();
        realBytes_ = w_.toUtf8() + '/' + QByteArray::fromHex("d1eaebe0e420abf1f2e0f0fbe9bb");
        EXPECT_EQ(::mkdir(realBytes_.constData(), 0755), 0);
        EXPECT_EQ(::symlink(realBytes_.constData(), link().toUtf8().constData()), 0);
        lookalike_ = QFile::decodeName(realBytes_);
        EXPECT_TRUE(QDir().mkpath(lookalike_));
    }
    QString w() const { return w_; }
    UndecodedFolder(const UndecodedFolder&) = delete;
    UndecodedFolder& operator=(const UndecodedFolder&) = delete;
    // Qt cannot name the folder to remove it: it goes by its bytes.
    ~UndecodedFolder() { removeTree(AT_FDCWD, realBytes_); }

    // The link to the folder, and `name` reached through it.
    QString link() const { return w_ + QStringLiteral("/диск «Д»"); }
    QString throughLink(const QString& name) const { return link() + QLatin1Char('/') + name; }
    // The folder itself, with its bytes kept (pathFromBytes), and `name` in it.
    QString real() const { return pathFromBytes(realBytes_); }
    QString inReal(const QString& name) const { return real() + QLatin1Char('/') + name; }
    QByteArray realBytes() const { return realBytes_; }
    // The folder named as the bytes lost read.
    QString lookalike() const { return lookalike_; }

private:
    static void removeTree(int at, const QByteArray& name) {
        if (::unlinkat(at, name.constData(), 0) == 0) return;
        const int fd = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        if (DIR* dir = ::fdopendir(::dup(fd))) {
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray inner(entry->d_name);
                if (inner != "." && inner != "..") removeTree(fd, inner);
            }
            ::closedir(dir);
        }
        ::close(fd);
        ::unlinkat(at, name.constData(), AT_REMOVEDIR);
    }
    QString w_;
    QByteArray realBytes_;
    QString lookalike_;
};

}  // namespace velmora::test
