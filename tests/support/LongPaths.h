#pragma once

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {

// Folders named in Russian with blanks, nested deep enough for a file in them
// to reach the longest paths the database engine takes.
class LongPaths {
public:
    LongPaths() : root_(QDir::tempPath() + QStringLiteral("/Длинные пути-XXXXXX")) {}

    // The root, as the database engine sees it (links followed), with no
    // separator at the end.
    QString root() const { return QFileInfo(root_.path()).canonicalFilePath(); }

    // A path of exactly `bytes` bytes of UTF-8 ending in "/<name>", its
    // folders made: the first of them starts with `marks` (";", "%" and the
    // like), the rest are Russian words and blanks, none longer than 200
    // bytes. Each call gives folders of its own.
    QString fileOfLength(int bytes, const QString& name, const QString& marks = {}) {
        const QString start = root() + QStringLiteral("/%1-").arg(++made_) + marks;
        int left = bytes - size(start) - 1 - size(name);
        EXPECT_GE(left, 0) << "the root is too long for " << bytes << " bytes";
        QString folder = start;
        bool first = true;
        while (left > 0) {
            // A folder past the first costs its separator too; none is left
            // with a single byte, which no separator and name could fill.
            int room = std::min(left - (first ? 0 : 1), first ? 200 - size(start.section('/', -1)) : 200);
            if (left - room - (first ? 0 : 1) == 1) --room;
            if (!first) folder += QLatin1Char('/');
            folder += words(room);
            left -= room + (first ? 0 : 1);
            first = false;
        }
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
        EXPECT_EQ(size(path), bytes);
        return path;
    }

    // A fresh database of the program at `path`, made at a short path and
    // moved there: it need not be one the driver can name.
    bool placeDatabase(const QString& path) {
        const QString shortPath = root() + QStringLiteral("/%1.mdb").arg(++made_);
        return makeDatabase(shortPath) && QFile::rename(shortPath, path);
    }

    static int size(const QString& text) { return int(text.toUtf8().size()); }

private:
    // Exactly `bytes` bytes of Russian words and blanks, neither starting nor
    // ending with a blank.
    static QString words(int bytes) {
        static const QString phrase =
            QStringLiteral("Архив базы данных за декабрь две тысячи двадцать шестого года копия перед ремонтом ");
        QString out;
        for (int i = 0; size(out) < bytes; ++i) {
            const QChar c = phrase.at(i % phrase.size());
            if (size(out) + size(QString(c)) > bytes || ((out.isEmpty() || size(out) + 1 == bytes) && c == u' '))
                out += QLatin1Char('-');
            else
                out += c;
        }
        return out;
    }

    QTemporaryDir root_;
    int made_ = 0;
};

// Folders named `name` nested in `root` (made when missing) until the path
// of the deepest is `bytes` long, far longer than the system takes a path
// whole: each is made, and removed at the end, by its name in the folder
// above it, so no path handed to the system is longer than one name.
class DeepFolders {
public:
    DeepFolders(const QString& root, int bytes, const QString& name = QStringLiteral("папка"))
        : root_(root.toUtf8()), name_(name.toUtf8()) {
        QDir().mkpath(root);
        QByteArray path = root_;
        int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        while (fd >= 0 && path.size() + 1 + name_.size() <= bytes) {
            ::mkdirat(fd, name_.constData(), 0755);
            const int inner = ::openat(fd, name_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = inner;
            path += '/' + name_;
            ++depth_;
        }
        if (fd >= 0) ::close(fd);
        path_ = QString::fromUtf8(path);
    }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;
    ~DeepFolders() {
        // The deepest first, each with whatever the test put into it.
        std::vector<int> folders{::open(root_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        for (int i = 0; i < depth_ && folders.back() >= 0; ++i)
            folders.push_back(::openat(folders.back(), name_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (bool inner = true; !folders.empty(); inner = false) {
            if (folders.back() >= 0) {
                if (inner) emptyOut(folders.back());
                else ::unlinkat(folders.back(), name_.constData(), AT_REMOVEDIR);
                ::close(folders.back());
            }
            folders.pop_back();
        }
    }
    // A link named `name` in the deepest folder, leading to `target`.
    bool putLink(const QString& name, const QByteArray& target) const {
        int fd = ::open(root_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth_ && fd >= 0; ++i) {
            const int inner = ::openat(fd, name_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = inner;
        }
        const bool made = fd >= 0 && ::symlinkat(target.constData(), fd, name.toUtf8().constData()) == 0;
        if (fd >= 0) ::close(fd);
        return made;
    }
    // The deepest folder, no separator at the end.
    QString path() const { return path_; }
    int depth() const { return depth_; }

private:
    // Removes the files and links the test left in the deepest folder.
    static void emptyOut(int fd) {
        const int listed = ::dup(fd);
        DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!dir) return;
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_type != DT_DIR) ::unlinkat(fd, entry->d_name, 0);
        ::closedir(dir);
    }
    QByteArray root_;
    QByteArray name_;
    QString path_;
    int depth_ = 0;
};

}  // namespace velmora::test
