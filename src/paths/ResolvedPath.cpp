#include "paths/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdlib>

namespace velmora {

namespace {
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
}  // namespace

QString resolvedPath(const QString& path) {
    const QString absolute = path.startsWith(QLatin1Char('/')) ? path : joined(QDir::currentPath(), path);
    const QStringList names = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The longest run of leading names that leads somewhere, as realpath()
    // walks it: a link followed where it stands, then the ".." after it. A
    // run that passes a missing name leads nowhere, whatever ".." follow.
    for (qsizetype count = names.size(); count >= 0; --count) {
        const QString lead = QLatin1Char('/') + names.mid(0, count).join(QLatin1Char('/'));
        char* real = ::realpath(QFile::encodeName(lead).constData(), nullptr);
        if (!real) continue;
        QString out = QFile::decodeName(real);
        std::free(real);
        for (qsizetype i = count; i < names.size(); ++i) out = joined(out, names.at(i));
        return out;
    }
    return absolute;  // not even the root: nothing can be resolved
}

QString lastNameOf(const QString& filePath) { return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1); }

QString resolvedFolderOf(const QString& filePath) {
    const qsizetype cut = filePath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return resolvedPath(QStringLiteral("."));
    return resolvedPath(cut == 0 ? QStringLiteral("/") : filePath.left(cut));
}

QString resolvedFilePath(const QString& filePath) {
    return joined(resolvedFolderOf(filePath), lastNameOf(filePath));
}

}  // namespace velmora
