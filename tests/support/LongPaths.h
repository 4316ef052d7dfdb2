#pragma once

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace velmora::test
