/*
 * Looks for the compiled-in path's file name in the program's folder first, then at that path
 * itself.
 */
#include "platform/LikeExtension.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmora {

QString likeExtensionPath() {
    // Worked out once, so the application object must exist before the first call; an empty result
    // is kept too.
    static const QString path = [] {
        const QString name = QFileInfo(QStringLiteral(VELMORA_LIKE_EXTENSION)).fileName();
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (QFileInfo::exists(beside)) return QDir::toNativeSeparators(beside);
        const QString built = QStringLiteral(VELMORA_LIKE_EXTENSION);
        return QFileInfo::exists(built) ? QDir::toNativeSeparators(built) : QString();
    }();
    return path;
}

}  // namespace velmora
