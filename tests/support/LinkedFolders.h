#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace velmora::test {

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

}  // namespace velmora::test
