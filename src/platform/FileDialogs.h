#pragma once

#include <QString>

#include <optional>

class QFileDialog;

namespace velmora {

struct OpenFileRequest {
    QString title;
    QString filter;       // "description|pattern", e.g. "Date Base|*.mdb"
    QString initialName;
    QString initialFolder;
    bool mustExist = true;  // false: a name typed for a file not there yet is accepted
};

// The open-file dialog and the folder chooser. An empty optional is a cancel.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> openFile(const OpenFileRequest& request) = 0;
    // The chosen folder, without a trailing separator.
    virtual std::optional<QString> chooseFolder(const QString& title) = 0;
};

// Title, filter, start folder and name, and whether the file must exist (a file
// that may be missing gets Qt's own dialog, not the desktop's).
void prepareOpenFileDialog(QFileDialog& dialog, const OpenFileRequest& request);

class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const OpenFileRequest& request) override;
    std::optional<QString> chooseFolder(const QString& title) override;
};

}  // namespace velmora
