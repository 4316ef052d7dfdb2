#include "database/LikeExtension.h"

#include "database/Database.h"
#include "paths/ByteCopy.h"
#include "paths/Descriptor.h"
#include "paths/ProgramFolder.h"
#include "paths/ResolvedPath.h"

#include <QDir>

#include <optional>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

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

// A private copy of the extension that the driver can name, for a program
// kept in a folder such as "Склад; 2026", or one whose name is in cp1251: a
// file with no name in any folder (in memory, else in a temporary folder),
// named by this process's descriptor of it, "/proc/self/fd/N", and loaded
// once here, so every connection's load finds it loaded under that name.
// Nothing of it stays behind, however the program ends. Empty where no copy
// can be loaded.
QString nameableCopy(const QString& path) {
    const Descriptor in(::open(pathBytes(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!in.open() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const auto loaded = [&](Descriptor copy) -> QString {
        if (!copy.open() || ::lseek(in.get(), 0, SEEK_SET) != 0 || !copyAll(in.get(), copy.get())) return {};
        const QString name = QStringLiteral("/proc/self/fd/%1").arg(copy.get());
        // Held for the program's life: its name leads to it while the
        // descriptor is open, and a library loaded stays found by that name.
        if (!::dlopen(name.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL)) return {};
        copy.release();
        return name;
    };
    // Code may run from it only where it was asked for (a kernel that knows
    // no such request refuses it).
    for (const unsigned flags : {MFD_CLOEXEC | MFD_EXEC, unsigned(MFD_CLOEXEC)}) {
        const QString copy = loaded(Descriptor(::memfd_create("velmora-like", flags)));
        if (!copy.isEmpty()) return copy;
    }
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        const QString copy =
            loaded(Descriptor(::open(pathBytes(base).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0700)));
        if (!copy.isEmpty()) return copy;
    }
    return {};
}

// Beside the program, by the folder's bytes as the kernel named it when main
// read it, and nowhere else: a library loaded from any other path (the
// working folder, the folder it was built in, one the program file was moved
// to since) could be anyone's.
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
