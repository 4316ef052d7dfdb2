#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace velmora::test {

// What a program stopped in the middle of a change (killed, or the machine
// switched off) leaves under a database file's path.
enum class Leftover {
    None,
    Journal,      // a journal of a change whose pages had reached the file
    WalAndIndex,  // committed changes held in the WAL alone, and its index
    Wal,          // the same WAL without its index
    Index,        // the index alone
};

inline const char* leftoverName(Leftover kind) {
    switch (kind) {
        case Leftover::None: return "nothing";
        case Leftover::Journal: return "-journal";
        case Leftover::WalAndIndex: return "-wal and -shm";
        case Leftover::Wal: return "-wal";
        case Leftover::Index: return "-shm";
    }
    return "?";
}

// The files under the path of `kind`.
inline QStringList leftoverSuffixes(Leftover kind) {
    switch (kind) {
        case Leftover::None: return {};
        case Leftover::Journal: return {QStringLiteral("-journal")};
        case Leftover::WalAndIndex: return {QStringLiteral("-wal"), QStringLiteral("-shm")};
        case Leftover::Wal: return {QStringLiteral("-wal")};
        case Leftover::Index: return {QStringLiteral("-shm")};
    }
    return {};
}

// Makes the database at `path` hold what `kind` says, by a writer (the
// sqlite3 shell) killed once it has written: its journal holds the pages of
// every Others row before their comments changed, or its WAL a new marking
// of every Chips row and a new part. The file needs some thousand rows in
// Others for the journal's change to reach it. True when exactly the files
// of `kind` lie beside it.
inline bool leaveBehind(const QString& path, Leftover kind) {
    if (kind == Leftover::None) return true;
    const QByteArray change =
        kind == Leftover::Journal
            ? QByteArray("PRAGMA cache_size=1;\nBEGIN;\nUPDATE Others SET Comment='правка, которой не было';\n")
            : QByteArray("PRAGMA journal_mode=WAL;\nPRAGMA wal_autocheckpoint=0;\n"
                         "UPDATE Chips SET Nam=Nam||' из WAL «😀»';\n"
                         "INSERT INTO Chips (ID, Nam, UGR, Val) VALUES (9000, 'К155ЛА3 из WAL', '-', 5);\n");
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    if (!writer.waitForStarted(-1)) return false;
    writer.write(change + "SELECT 'written';\n");
    QByteArray said;
    while (!said.contains("written") && writer.waitForReadyRead(-1)) said += writer.readAllStandardOutput();
    writer.kill();
    writer.waitForFinished(-1);
    if (!said.contains("written")) return false;
    if (kind == Leftover::Wal) QFile::remove(path + QStringLiteral("-shm"));
    if (kind == Leftover::Index) QFile::remove(path + QStringLiteral("-wal"));
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString beside = path + QLatin1String(suffix);
        if (leftoverSuffixes(kind).contains(QLatin1String(suffix)) != QFileInfo::exists(beside)) return false;
    }
    return kind != Leftover::Journal || QFileInfo(path + QStringLiteral("-journal")).size() > 0;
}

}  // namespace velmora::test
