#include "app/DatabaseCopy.h"

#include "database/Database.h"
#include "database/StatementMask.h"
#include "platform/FileTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace velmora {

QString DatabaseCopy::sideName() {
    // No longer than the database's own name: beside a file whose path
    // SQLite can just take, the copy's side file can be opened too. "Kv" for
    // Korvane, so one left by a copy that never ended is known for what it is.
    static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    quint64 random = QRandomGenerator::global()->generate64();
    QString name = QStringLiteral("Kv");
    for (int i = 0; i < 4; ++i, random /= 36)
        name += QLatin1Char(digits[random % 36]);
    return name + QStringLiteral(".part");
}

QString DatabaseCopy::makeSideFile(const QString& target, SideAccess access) {
    // Made new (never one that is there already). A name no other copy uses:
    // one left by a copy that never ended (the machine stopped) is never
    // taken for anything, and may be removed by hand.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString folder = QFileInfo(target).absolutePath();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QDir(folder).filePath(sideName());
        QFile side(name);
        const bool made = access == SideAccess::OwnerOnly ? side.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)
                                                          : side.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (made)
            return name;
        if (!QFileInfo::exists(name))
            return {};  // the folder is missing or may not be written
    }
    return {};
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
        copied = db.open() == DbCode::Ok &&
                 db.execute(fillText(QStringLiteral("VACUUM INTO '%1'"), {sqlQuoted(QDir::toNativeSeparators(part))}))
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
        QFile::remove(part);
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
    // another instance, is replaced in one step.
    if (!FileTools::replaceFile(part, target)) {
        QFile::remove(part);
        return false;
    }
    return QFileInfo(target).isFile();
}

}  // namespace velmora
