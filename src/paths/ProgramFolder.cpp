#include "paths/ProgramFolder.h"

#include "paths/Descriptor.h"
#include "paths/LinkTarget.h"
#include "paths/ResolvedPath.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velmora {

namespace {

// The whole of /proc/self/maps: one line for each mapping of the process.
QByteArray mappings() {
    const Descriptor maps(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (!maps.open()) return {};
    QByteArray all;
    char block[16384];
    for (;;) {
        const ssize_t got = ::read(maps.get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {};
        if (got == 0) return all;
        all.append(block, got);
    }
}

// What a line of /proc/self/maps tells of a mapping, up to the file's name,
// which the kernel writes there with its line breaks escaped (and so cannot
// be told from a name holding the escape itself).
struct Mapping {
    QByteArray range;  // "start-end", in hex, as map_files names it
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

std::uintptr_t hex(const QByteArray& text, bool* ok) { return std::uintptr_t(text.toULongLong(ok, 16)); }

bool parse(const QByteArray& line, Mapping& out) {
    QList<QByteArray> fields;
    for (const QByteArray& field : line.split(' ')) {
        if (field.isEmpty()) continue;
        fields.append(field);
        if (fields.size() == 5) break;
    }
    if (fields.size() < 5) return false;
    const qsizetype dash = fields.at(0).indexOf('-');
    const qsizetype colon = fields.at(3).indexOf(':');
    if (dash < 0 || colon < 0) return false;
    bool ok[5] = {};
    out.range = fields.at(0);
    out.start = hex(fields.at(0).left(dash), &ok[0]);
    out.end = hex(fields.at(0).mid(dash + 1), &ok[1]);
    const auto major = unsigned(hex(fields.at(3).left(colon), &ok[2]));
    const auto minor = unsigned(hex(fields.at(3).mid(colon + 1), &ok[3]));
    out.device = makedev(major, minor);
    out.inode = ino_t(fields.at(4).toULongLong(&ok[4]));
    return ok[0] && ok[1] && ok[2] && ok[3] && ok[4];
}

}  // namespace

QByteArray programFileName() {
    const auto here = reinterpret_cast<std::uintptr_t>(&programFileName);
    const QByteArray all = mappings();
    Mapping code;
    bool found = false;
    for (const QByteArray& line : all.split('\n')) {
        Mapping m;
        if (parse(line, m) && m.start <= here && here < m.end) {
            code = m;
            found = true;
            break;
        }
    }
    if (!found) return {};
    const QByteArray link = "/proc/self/map_files/" + code.range;
    const QByteArray byRange = linkTarget(AT_FDCWD, link.constData());
    if (!byRange.isEmpty()) return byRange;
    // Where /proc/self/exe is the same file, the program was started itself,
    // not through the loader.
    struct stat exe {};
    if (::stat("/proc/self/exe", &exe) != 0 || exe.st_dev != code.device || exe.st_ino != code.inode) return {};
    return linkTarget(AT_FDCWD, "/proc/self/exe");
}

QString programFolderOf(QByteArrayView file) {
    const qsizetype cut = file.lastIndexOf('/');
    if (!file.startsWith('/') || cut < 0) return {};
    return pathFromBytes(file.first(cut + 1));
}

QString kernelProgramFolder() {
    static const QString folder = programFolderOf(programFileName());
    return folder;
}

}  // namespace velmora
