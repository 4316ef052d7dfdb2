#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace velmora {

namespace FileTools {
bool exists(const QString& path);
// Moves; fails when the target exists.
bool moveFile(const QString& from, const QString& to);
// Moves, putting `from` in the place of an existing target in one step: the
// target is at no moment missing, and two such moves onto one name both land.
bool replaceFile(const QString& from, const QString& to);
// Test seam: while set, moveFile and replaceFile ("move") ask it first and fail when it
// returns false (a full disk, a file held open). Pass nullptr to clear.
using FaultSeam = std::function<bool(const QString& operation, const QString& from, const QString& to)>;
void setFaultSeam(FaultSeam seam);
// Creates the folder with every missing parent; true when it exists afterwards.
bool makeFolder(const QString& path);
// The folder of the program file, ending with the separator.
QString programFolder();
// The folder of a file's path, with its trailing separator: "/data/base/x.mdb"
// gives "/data/base/". A bare name gives "".
QString folderOf(const QString& filePath);
// `folder` with exactly one trailing separator ("" stays "").
QString withSeparator(const QString& folder);
// The "%1\Name" masks of the program: folder (with or without separator) + name.
QString join(const QString& folder, const QString& name);
}  // namespace FileTools

// Local date and time by the mask "YMD-h-m-s": 20261212-09-05-07.
QString dateStamp(const QDateTime& t);

// A long text of the program by name ("Str1".."Str30"); "" when there is none.
QString stringResource(const QString& name);

}  // namespace velmora
