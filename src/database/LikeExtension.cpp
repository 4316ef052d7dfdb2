#include "database/LikeExtension.h"

#include "database/Database.h"
#include "paths/ProgramFolder.h"
#include "paths/ResolvedPath.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// The driver takes the extension's path as UTF-8 up to the next ";", splits
// it at "," and keeps as many bytes of it as of a database's name: a path
// holding either, a byte that is not UTF-8, or longer than that, cannot be
// named in a connection string.
bool nameable(const QString& path) {
    return !path.contains(QLatin1Char(';')) && !path.contains(QLatin1Char(',')) && !holdsUndecodedBytes(path) &&
           path.toUtf8().size() <= kMaxDatabaseNameBytes;
}

// Copies the regular file at `from` to the new file `to` by their bytes;
// nothing is left at `to` when it fails.
bool copyBytes(const QString& from, const QString& to) {
    const int in = ::open(pathBytes(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    const QByteArray target = pathBytes(to);
    const int out = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode)
                        ? ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700)
                        : -1;
    bool copied = out >= 0;
    char buffer[65536];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t put = 0; copied && put < got;) {
            const ssize_t wrote = ::write(out, buffer + put, size_t(got - put));
            copied = wrote > 0;
            put += wrote;
        }
    }
    if (out >= 0 && ::close(out) != 0) copied = false;
    ::close(in);
    if (!copied && out >= 0) ::unlink(target.constData());
    return copied;
}

// A private copy of the extension in a folder the driver can name, for a
// program kept in a folder such as "Склад; 2026", or one whose name is in
// cp1251. Lives until the program ends.
QString nameableCopy(const QString& path) {
    static std::unique_ptr<QTemporaryDir> folder;
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (!nameable(base) || !QDir(base).exists()) continue;
        auto dir = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("velmora-like-XXXXXX")));
        if (!dir->isValid() || !nameable(dir->path())) continue;
        const QString copy = QDir(dir->path()).filePath(lastNameOf(path));
        if (!copyBytes(path, copy)) continue;
        folder = std::move(dir);
        return copy;
    }
    return {};
}

// Beside the program, by the folder's bytes as the kernel names it, and
// nowhere else: a library loaded from any other path (the working folder,
// the folder it was built in) could be anyone's.
QString found() {
    const QString folder = kernelProgramFolder();
    if (folder.isEmpty()) return {};
    const QString beside = folder + QStringLiteral(VELMORA_LIKE_MODULE_NAME);
    struct stat info {};
    return ::stat(pathBytes(beside).constData(), &info) == 0 && S_ISREG(info.st_mode) ? beside : QString();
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
        return original.isEmpty() || nameable(original) ? original : nameableCopy(original);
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
