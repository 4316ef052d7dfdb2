#include "database/Database.h"
#include "database/LikeExtension.h"
#include "paths/ProgramFolder.h"
#include "paths/ResolvedPath.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// The program's library with no seam set, as a program copied somewhere:
// prints the LIKE module it would load (a line of its own, empty for none),
// then whether a connection to the database named as the first argument
// folds Cyrillic letter case ("folds") or keeps SQLite's own LIKE ("plain"),
// then the bytes of the program's folder as the program takes it (empty for
// none), and, where a statement is given as the second argument, the fields
// of its first row, a line each.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 && args.size() != 3) return 2;
    const QString connection = velmora::connectionStringFor(args.at(1));
    velmora::Database db(connection);
    if (db.open() != velmora::DbCode::Ok) return 1;
    QTextStream out(stdout);
    out << velmora::likeExtensionPath() << '\n' << (db.likeFoldsCase() ? "folds" : "plain") << '\n';
    out.flush();
    const QByteArray folder = velmora::pathBytes(velmora::kernelProgramFolder());
    std::fwrite(folder.constData(), 1, size_t(folder.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (args.size() == 3) {
        const velmora::QueryResult r = db.query(args.at(2));
        if (!r.ok()) return 1;
        for (const QString& field : r.fields(0)) out << field << '\n';
    }
    return 0;
}
