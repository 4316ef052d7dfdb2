#include "app/DatabaseCopy.h"

#include "database/Database.h"
#include "paths/ResolvedPath.h"
#include "platform/FileTools.h"


namespace velmora {

QString DatabaseCopy::makeSideFile(const QString& target, SideAccess access) {
    return FileTools::makeSideFile(resolvedFolderOf(target), access == SideAccess::OwnerOnly ? 0600 : 0666);
}

QString DatabaseCopy::copyBeside(const QString& source, const QString& target, SideAccess access) {
    // The file's own bytes could catch another program in the middle of a
    // write, miss what its WAL holds, and opening and closing a descriptor of
    // it would drop the locks of the program's own connections: SQLite copies
    // one committed state under a read transaction instead, waiting for a
    // writer at most the connection's timeout. The copy goes to a side file
    // first, so a bad one never replaces anything; the side file is this
    // copy's own (the engine writes into an empty one), so another instance
    // copying to the same name at the same moment never removes or replaces it.
    const QString part = makeSideFile(target, access);
    if (part.isEmpty())
        return {};
    bool copied = false;
    {
        const QString from = connectionStringFor(source);
        Database db(from);
        // Named by its bytes, which a text of the statement could not hold
        // where a folder's name is not UTF-8.
        copied = db.open() == DbCode::Ok &&
                 db.execute(QStringLiteral("VACUUM INTO CAST(X'%1' AS TEXT)")
                                .arg(QString::fromLatin1(pathBytes(part).toHex())))
                     .ok();
    }
    if (copied) {
        // A file of its own, needing no WAL beside it, and only one the
        // database engine finds whole counts.
        const QString to = connectionStringFor(part);
        Database copy(to);
        const auto single = [&copy](const QString& sql) {
            const QueryResult r = copy.query(sql);
            return r.ok() && r.rows.size() == 1 ? r.fields(0) : QStringList();
        };
        copied = copy.open() == DbCode::Ok &&
                 single(QStringLiteral("PRAGMA journal_mode=DELETE")) == QStringList{QStringLiteral("delete")} &&
                 single(QStringLiteral("PRAGMA integrity_check")) == QStringList{QStringLiteral("ok")};
    }
    if (!copied) {
        FileTools::remove(part);
        return {};
    }
    return part;
}

QString DatabaseCopy::makeBeside(const QString& source, const QString& target) {
    return copyBeside(source, target, SideAccess::OwnerOnly);
}

bool DatabaseCopy::make(const QString& source, const QString& target) {
    const QString part = copyBeside(source, target, SideAccess::AsAnyNewFile);
    if (part.isEmpty())
        return false;
    // A file of the same name, left by an earlier copy or just made by
    // another instance, is replaced in one step, in the folder the side file
    // was made in.
    const QString placed = resolvedFilePath(target);
    if (!FileTools::replaceFile(part, placed)) {
        FileTools::remove(part);
        return false;
    }
    return FileTools::exists(placed);
}

}  // namespace velmora
