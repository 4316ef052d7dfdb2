#include "database/LikeExtension.h"

#include "database/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace velmora {

namespace {

// The driver takes the extension's path up to the next ";", splits it at ","
// and keeps as many bytes of it as of a database's name: a path holding
// either, or longer than that, cannot be named in a connection string.
bool nameable(const QString& path) {
    return !path.contains(QLatin1Char(';')) && !path.contains(QLatin1Char(',')) &&
           path.toUtf8().size() <= kMaxDatabaseNameBytes;
}

// A private copy of the extension in a folder the driver can name, for a
// program kept in a folder such as "Склад; 2026". Lives until the program ends.
QString nameableCopy(const QString& path) {
    static std::unique_ptr<QTemporaryDir> folder;
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (!nameable(base) || !QFileInfo(base).isDir()) continue;
        auto dir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("velmora-like-XXXXXX")));
        if (!dir->isValid() || !nameable(dir->path())) continue;
        const QString copy = QDir(dir->path()).filePath(QFileInfo(path).fileName());
        if (!QFile::copy(path, copy)) continue;
        folder = std::move(dir);
        return copy;
    }
    return {};
}

// Beside the program, and nowhere else: a library loaded from any other
// path (the folder it was built in, say) could be anyone's.
QString found() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELMORA_LIKE_MODULE_NAME));
    return QFileInfo::exists(beside) ? beside : QString();
}

}  // namespace

namespace {
std::optional<QString>& pathOverride() {
    static std::optional<QString> path;
    return path;
}
}  // namespace

void setLikeExtensionPath(const std::optional<QString>& path) { pathOverride() = path; }

QString likeExtensionPath() {
    if (pathOverride()) return *pathOverride();
    static const QString path = [] {
        const QString original = found();
        if (original.isEmpty() || nameable(original)) return QDir::toNativeSeparators(original);
        return QDir::toNativeSeparators(nameableCopy(original));
    }();
    return path;
}

}  // namespace velmora

namespace velmora {

QString likeLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

}  // namespace velmora
