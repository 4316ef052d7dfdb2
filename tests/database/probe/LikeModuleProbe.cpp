#include "database/Database.h"
#include "database/LikeExtension.h"

#include <QCoreApplication>
#include <QTextStream>

// The program's library with no seam set, as a program copied somewhere:
// prints the LIKE module it would load (a line of its own, empty for none),
// then whether a connection to the database named as the argument folds
// Cyrillic letter case ("folds") or keeps SQLite's own LIKE ("plain").
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) return 2;
    const QString connection = velmora::connectionStringFor(args.at(1));
    velmora::Database db(connection);
    if (db.open() != velmora::DbCode::Ok) return 1;
    QTextStream(stdout) << velmora::likeExtensionPath() << '\n' << (db.likeFoldsCase() ? "folds" : "plain") << '\n';
    return 0;
}
