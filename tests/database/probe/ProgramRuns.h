#pragma once

#include "paths/ResolvedPath.h"
#include "support/ProgramChild.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace velmora::test {

// How a user starts a program: by the bytes of its path, from a working
// folder of their own.
struct ProgramStart {
    QString program;        // its path, bytes kept (pathFromBytes)
    QString workingFolder;  // bytes kept too
    QString startedAs;      // the name it is started by, as the user typed it ("": `program`)
    QStringList arguments;
    QList<QPair<QByteArray, QByteArray>> environment;  // set over the test's own
    // /proc covered by an empty folder (a mount of the child's own): the
    // kernel names no program file.
    bool hideProc = false;
};

// The program as the test's own child (ProgramChild), started so.
class StartedProgram : public ProgramChild {
public:
    explicit StartedProgram(const ProgramStart& start) : ProgramChild(childStart(start)) {}

private:
    static Start childStart(const ProgramStart& start) {
        QList<QByteArray> arguments{pathBytes(start.startedAs.isEmpty() ? start.program : start.startedAs)};
        for (const QString& a : start.arguments) arguments.append(a.toUtf8());
        Start child{pathBytes(start.program), arguments, pathBytes(start.workingFolder), start.environment, {}};
        child.hideProc = start.hideProc;
        return child;
    }
};

}  // namespace velmora::test
