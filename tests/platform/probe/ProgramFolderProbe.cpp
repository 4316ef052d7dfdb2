#include "database/Database.h"
#include "database/LikeExtension.h"
#include "paths/ProgramFolder.h"
#include "paths/ResolvedPath.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

// The program's library, started as a program is: does, in order, each step
// its arguments name, and tells each on a line of its own, at once:
//  - "wait": says "waiting", then waits for a line on its standard input;
//  - "folder": the bytes of the program's folder as the program takes it,
//    in hex (a name may hold a line break; empty for none);
//  - "connect=<database>": connects to that database as the program does,
//    and tells the LIKE module it loaded (empty for none), then "folds" or
//    "plain" for its LIKE.
// The program's folder is read first, as main reads it, unless a "wait"
// comes first.
namespace {
void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "wait") != 0) velmora::kernelProgramFolder();
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray step(argv[i]);
        if (step == "wait") {
            say("waiting");
            std::string line;
            std::getline(std::cin, line);
        } else if (step == "folder") {
            say(velmora::pathBytes(velmora::kernelProgramFolder()).toHex());
        } else if (step.startsWith("connect=")) {
            const QString connection = velmora::connectionStringFor(QString::fromUtf8(step.mid(8)));
            velmora::Database db(connection);
            if (db.open() != velmora::DbCode::Ok) return 1;
            say(velmora::likeExtensionPath().toUtf8());
            say(db.likeFoldsCase() ? "folds" : "plain");
        } else {
            return 2;
        }
    }
    return 0;
}
