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
    // The folders and BUP were stored at the press, IND after them was not.
    static inline const QString kPartlySavedText = QStringLiteral("Настройки программы сохранены не полностью");
    // The box for a write of "Settings.ini" that failed: the file and the
    // system's reason; `whileReading`, the file could not be read (nothing
    // was written), and what the user can do about it.
    static void showNotSaved(MessageBoxes& boxes, const QString& path, const QString& reason, bool whileReading);

    // The folders as a refusal names them.
    static inline const QString kDatabaseFolderField = QStringLiteral("путь к БД");
    static inline const QString kBackupFolderField = QStringLiteral("путь к резервной копии");
    // Refuses a folder that "Settings.ini" cannot hold (a line break or a NUL
    // in its name would start a line of its own, read as another key): a box
    // names the field and shows the folder, its breaks made visible.
    // `refusing` runs before the box. True when refused.
    static bool refusesFolder(MessageBoxes& boxes, const QString& field, const QString& folder,
                              const std::function<void()>& refusing = {});

    // A read-back of "Settings.ini" that could not read the file (%1 the
    // file, %2 the system's reason): the boxes keep what they showed.
    static inline const QString kUnreadableText = QStringLiteral("Не удалось прочитать файл настроек %1: %2");

    // Entry 2: paints the path box by the result and reloads the settings
    // (BUP at once, IND 500 ms later, Backup_Path 500 ms after that). A box
    // the user changed since the last save wrote it keeps what the user set.
    // A file that cannot be read leaves every box as it was, and says so.
    void startupResult(int result) override;
    // What the start-up check read of Base_Path, whose folder the path box
    // shows at the next startupResult: what the file held of that key.
    void takeStoredBasePath(const IniFile::Value& read) { storedBasePath_ = read; }
    // Whether the status line still holds kUnreadableText of a read-back
    // made after `since` (a count of the status texts set, StatusText::sets):
    // nothing has replaced it.
    bool tellsUnreadable(std::uint64_t since) const;

    // The save button: writes the keys whose boxes the user changed from what
    // they showed; a key left as shown where the file lacks it, or where it
    // still holds what the page read and that is not what the box stores
    // (BUP=5 shown ticked, an empty Base_Path shown as the program's folder);
    // IND 500 ms later, as its box then stands, by the same rule. A key left
    // as shown that another instance or program changed since the page read
    // it keeps their value. Nothing to write, the file stays as it is, and no
    // right to write it is needed. SettingsSaved follows 1000 ms later.
    // Kept until the settings have been loaded whole, so that boxes not
    // filled yet never overwrite stored values. A folder the file cannot
    // hold refuses the whole save: nothing is written. A save that fails
    // ends after its box has told the user. Where IND fails after the rest
    // was stored, the box names what was stored and what not, and
    // SettingsSaved still follows: the program goes on with what the file
    // now holds.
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
    // Runs `put` to show what the file holds (`read`) in `box`, unless the
    // user changed the box since the last save wrote it; what the box then
    // shows is what it showed, and `read` what the file held. A file that
    // could not be read changes no box: the status line says why.
    void readBack(QWidget* box, const IniFile::Value& read, const std::function<void()>& put);
    void readInd();
    void readBackupPath();
    void writeInd();
    // A key's value as its box holds it.
    QString valueOf(const QWidget* box) const;
    // The keys of `boxes` with their boxes' values; `unchanged` gets those
    // whose box holds what it showed, with what the file held at that read.
    IniFile::Entries shownKeys(std::initializer_list<const QWidget*> boxes, IniFile::Bases* unchanged) const;
    // After a write of `boxes`: each shows what the file now holds, but for
    // the keys another kept (`kept`), whose read stays as it was.
    void written(std::initializer_list<const QWidget*> boxes, const QStringList& kept);
    // A failed save: its delayed steps stopped and the status text set, for
    // a box to follow.
    void stopPendingSave();
    // The failed save's box, then the end of the save.
    void notSaved(const QString& reason, bool whileReading);
    // IND could not be written after the press stored the rest: the box
    // tells which settings the file holds and which not; SettingsSaved
    // follows all the same, and the save then ends as failed.
    void partlySaved(const QString& reason, bool whileReading);
    void settingsSaved();

    AppContext& ctx_;
    bool loaded_ = false;
    bool saveWhenLoaded_ = false;
    bool readingBack_ = false;
    QSet<const QWidget*> changedByUser_;
    // Each key with its box.
    QList<std::pair<QString, const QWidget*>> keys_;
    // What each box showed when its key was last read back or written, and
    // what the file held of the key then (nothing: it lacked the key).
    QHash<const QWidget*, QString> shown_;
    QHash<const QWidget*, std::optional<QString>> stored_;
    // Each box's label, as a box about a save names the setting.
    QHash<const QWidget*, QString> labels_;
    // The boxes whose keys the press stored (not kept by another).
    QList<const QWidget*> storedAtPress_;
    // IND failed after the rest was stored: the save ends as failed.
    bool partly_ = false;
    // The box telling it is open: SettingsSaved waits for its answer.
    bool tellingPartly_ = false;
    bool savedWhileTelling_ = false;
    // The count of status texts set (StatusText::sets) once the last
    // read-back that could not read the file had set its text.
    std::uint64_t unreadableSet_ = 0;
    IniFile::Value storedBasePath_;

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
