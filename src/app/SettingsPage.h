#pragma once

#include "pages/PageBase.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/UserRequests.h"

#include <QHash>
#include <QSet>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace velmora {

struct AppContext;
class MessageBoxes;

// The seventh tab: database folder, backup folder, the two shut-down actions,
// saving "Settings.ini" and the request to import a database file.
class SettingsPage : public PageBase {
    Q_OBJECT
public:
    static constexpr int kSettingsSaved = 10;
    static constexpr int kDatabaseImportRequest = 11;

    explicit SettingsPage(AppContext& ctx, QWidget* parent = nullptr);

    static inline const QString kSavedText = QStringLiteral("Настройки программы сохранены успешно");
    static inline const QString kNotSavedText = QStringLiteral("Настройки программы не сохранены");
    // The box for a write of "Settings.ini" that failed: the file and the
    // system's reason.
    static void showNotSaved(MessageBoxes& boxes, const QString& path, const QString& reason);

    // The folders as a refusal names them.
    static inline const QString kDatabaseFolderField = QStringLiteral("путь к БД");
    static inline const QString kBackupFolderField = QStringLiteral("путь к резервной копии");
    // Refuses a folder that "Settings.ini" cannot hold (a line break or a NUL
    // in its name would start a line of its own, read as another key): a box
    // names the field and shows the folder, its breaks made visible.
    // `refusing` runs before the box. True when refused.
    static bool refusesFolder(MessageBoxes& boxes, const QString& field, const QString& folder,
                              const std::function<void()>& refusing = {});

    // Entry 2: paints the path box by the result and reloads the settings
    // (BUP at once, IND 500 ms later, Backup_Path 500 ms after that). A box
    // the user changed since the last save wrote it keeps what the user set.
    void startupResult(int result) override;

    // The save button: writes the keys whose boxes the user changed from what
    // they showed, and the keys the page shows that the file lacks as it
    // stands at the write (IND 500 ms later, as its box then stands, by the
    // same rule). A key the user left as shown that the file holds keeps
    // what it holds, whoever wrote it: another instance or program. Nothing
    // to write, the file stays as it is. SettingsSaved follows 1000 ms later.
    // Kept until the settings have been loaded whole, so that boxes not
    // filled yet never overwrite stored values. A folder the file cannot
    // hold refuses the whole save: nothing is written. A save that fails
    // ends after its box has told the user.
    void save();
    void chooseDatabaseFolder();
    void chooseBackupFolder();

    bool isLoaded() const { return loaded_; }
    QString settingsPath() const;

    QLineEdit* databasePathBox() const { return databasePath_; }
    QLineEdit* backupPathBox() const { return backupPath_; }
    QCheckBox* indBox() const { return ind_; }
    QCheckBox* bupBox() const { return bup_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* importButton() const { return importButton_; }
    QPushButton* chooseDatabaseButton() const { return chooseDatabase_; }
    QPushButton* chooseBackupButton() const { return chooseBackup_; }

private:
    QPushButton* makeButton(const QString& name, const QString& text, const QRect& geometry);
    // Runs `put` to show what the file holds in `box`, unless the user
    // changed the box since the last save wrote it; what the box then shows
    // is what it showed.
    void readBack(QWidget* box, const std::function<void()>& put);
    void readInd();
    void readBackupPath();
    void writeInd();
    // A key's value as its box holds it.
    QString valueOf(const QWidget* box) const;
    // The keys of `boxes` with their boxes' values; `unchanged` gets those
    // whose box holds what it showed, written only where the file lacks them.
    IniFile::Entries shownKeys(std::initializer_list<const QWidget*> boxes, QStringList* unchanged) const;
    // A failed save: its delayed steps stopped and the status text set, for
    // a box to follow.
    void stopPendingSave();
    // The failed save's box, then the end of the save.
    void notSaved(const QString& reason);

    AppContext& ctx_;
    bool loaded_ = false;
    bool saveWhenLoaded_ = false;
    bool readingBack_ = false;
    QSet<const QWidget*> changedByUser_;
    // Each key with its box.
    QList<std::pair<QString, const QWidget*>> keys_;
    // What each box showed when its key was last read back or written.
    QHash<const QWidget*, QString> shown_;

    QLineEdit* databasePath_ = nullptr;
    QLineEdit* backupPath_ = nullptr;
    QCheckBox* ind_ = nullptr;
    QCheckBox* bup_ = nullptr;
    QPushButton* chooseDatabase_ = nullptr;
    QPushButton* chooseBackup_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* importButton_ = nullptr;

    Delay loadInd_;
    Delay loadBackupPath_;
    Delay savedSignal_;
    Delay saveInd_;
    // A save pressed, from the press to SettingsSaved: a close waits for it.
    UserRequest saving_;
};

}  // namespace velmora
