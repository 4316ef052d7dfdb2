/*
 * Runs modal Qt dialogs and turns the outcome into an optional path: a non-empty one with native
 * separators, or nothing. openFile() has prepareOpenFileDialog() apply the whole request before
 * exec().
 */
#include "platform/FileDialogs.h"

#include "platform/FocusReturn.h"

#include <QDir>
#include <QFileDialog>

namespace velmora {

void prepareOpenFileDialog(QFileDialog& dialog, const OpenFileRequest& request) {
    // "Date Base|*.mdb" -> "Date Base (*.mdb)"
    QString filter = request.filter;
    // Only the first bar splits: "A|*.x|*.y" gives "A (*.x|*.y)", and a filter without a bar
    // passes unchanged.
    const int bar = filter.indexOf('|');
    if (bar >= 0) filter = QStringLiteral("%1 (%2)").arg(filter.left(bar), filter.mid(bar + 1));
    dialog.setWindowTitle(request.title);
    dialog.setNameFilter(filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // GTK and portal open dialogs refuse a name that is not there, whatever the file mode.
    dialog.setOption(QFileDialog::DontUseNativeDialog, !request.mustExist);
    // The folder is set before the name, so that a bare name is selected in that folder; an empty
    // value leaves the dialog's default.
    if (!request.initialFolder.isEmpty()) dialog.setDirectory(request.initialFolder);
    if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
}

std::optional<QString> QtFileDialogs::openFile(const OpenFileRequest& request) {
    // Declared before the dialog, so it is destroyed after it on every return path.
    const FocusReturn focusReturn;
    QFileDialog dialog(FocusReturn::currentWindow());
    prepareOpenFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString file = dialog.selectedFiles().first();
    if (file.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(file);
}

std::optional<QString> QtFileDialogs::chooseFolder(const QString& title) {
    const FocusReturn focusReturn;
    QFileDialog dialog(FocusReturn::currentWindow(), title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Accepting with nothing selected counts as a cancel, which also keeps first() off an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString folder = dialog.selectedFiles().first();
    if (folder.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(folder);
}

}  // namespace velmora
