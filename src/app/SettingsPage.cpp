#include "app/SettingsPage.h"

#include "app/Controls.h"
#include "app/StartupCheck.h"
#include "database/StatementMask.h"
#include "model/AppContext.h"
#include "platform/FileDialogs.h"
#include "platform/FileTools.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"
#include "platform/TypedTextRule.h"
#include "platform/Widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {
const QString kMain = QStringLiteral("Main");

// How a check box's key (BUP, IND) is written: the box as it stands.
QString flagOf(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& text, const QString& tip, int y) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setGeometry(20, y, 330, 20);
    box->setFont(uiFont(8));
    box->setToolTip(tip);
    return box;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setFont(uiFont(8));
    return edit;
}

// Each line break as "⏎" (CR LF as one), a NUL as "␀".
QString withBreaksShown(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IniFile::fitsOnALine(QString(c)))
            shown += c;
        else if (c.isNull())
            shown += QChar(u'␀');
        else if (c != u'\r' || !text.mid(i + 1).startsWith(u'\n'))
            shown += QChar(u'⏎');
    }
    return shown;
}
}  // namespace

SettingsPage::SettingsPage(AppContext& ctx, QWidget* parent)
    : PageBase(QStringLiteral("Settings"), QStringLiteral("Настройки"), parent),
      ctx_(ctx),
      loadInd_(ctx.clock, 500),
      loadBackupPath_(ctx.clock, 500),
      savedSignal_(ctx.clock, 1000, [this] {
          // Not behind the box that tells what was stored: after it.
          if (tellingPartly_)
              savedWhileTelling_ = true;
          else
              settingsSaved();
      }),
      saveInd_(ctx.clock, 500) {
    setFont(uiFont(8));
    TypedTextRule::install();

    const QLabel* databaseLabel =
        makeLabel(this, QStringLiteral("DatabasePathLabel"), QStringLiteral("Путь к БД:"), 20, 25);
    databasePath_ = makeEdit(this, QStringLiteral("DatabasePathBox"), QRect(80, 20, 610, 20));
    databasePath_->setToolTip(QStringLiteral("Путь к папке БД.Лучше указвать двойной \\ слеш"));
    chooseDatabase_ = makeButton(QStringLiteral("ChooseDatabaseButton"), QStringLiteral("Выбрать путь"),
                                 QRect(700, 20, 105, 20));

    ind_ = makeCheckBox(this, QStringLiteral("IndBox"), QStringLiteral("Индексировать таблицы перед выходом из программы"),
                        QStringLiteral("После 1 400 000 000 записей в таблицы могут быть проблемы.Это поможет"), 60);
    bup_ = makeCheckBox(this, QStringLiteral("BupBox"), QStringLiteral("Создавать резервную копию перед выходом из программы"),
                        QStringLiteral("Не хотите потерять базу?! Сохраняйте копии"), 90);

    const QLabel* backupLabel =
        makeLabel(this, QStringLiteral("BackupPathLabel"), QStringLiteral("Путь к резервной копии:"), 20, 125);
    backupPath_ = makeEdit(this, QStringLiteral("BackupPathBox"), QRect(150, 120, 540, 20));
    chooseBackup_ = makeButton(QStringLiteral("ChooseBackupButton"), QStringLiteral("Выбрать путь"),
                               QRect(700, 120, 105, 20));
    // The two buttons share a caption; screen readers tell them apart.
    chooseDatabase_->setAccessibleName(QStringLiteral("Выбрать путь к БД"));
    chooseBackup_->setAccessibleName(QStringLiteral("Выбрать путь к резервной копии"));
    labelControl(this, QStringLiteral("DatabasePathLabel"), databasePath_);
    labelControl(this, QStringLiteral("BackupPathLabel"), backupPath_);

    saveButton_ = makeButton(QStringLiteral("SaveButton"), QStringLiteral("Сохранить настройки"),
                             QRect(580, 165, 225, 45));
    saveButton_->setFont(uiFont(11));
    importButton_ = makeButton(QStringLiteral("ImportButton"), QStringLiteral("Восстановить базу данных"),
                               QRect(580, 220, 225, 30));
    importButton_->setToolTip(QStringLiteral("Импортировать файл БД"));

    connect(chooseDatabase_, &QPushButton::clicked, this, [this] { chooseDatabaseFolder(); });
    connect(chooseBackup_, &QPushButton::clicked, this, [this] { chooseBackupFolder(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    connect(importButton_, &QPushButton::clicked, this, [this] { raisePageEvent(kDatabaseImportRequest); });

    loadInd_.setHandler([this] {
        readInd();
        loadBackupPath_.start();
    });
    loadBackupPath_.setHandler([this] { readBackupPath(); });
    saveInd_.setHandler([this] { writeInd(); });

    // Whatever changes a box but the read-back is the user's: typing, a
    // chooser, a click, a screen reader's action.
    const auto userChanged = [this](QWidget* box) {
        return [this, box] {
            if (!readingBack_)
                changedByUser_.insert(box);
        };
    };
    keys_ = {{QStringLiteral("Base_Path"), databasePath_},
             {QStringLiteral("Backup_Path"), backupPath_},
             {QStringLiteral("BUP"), bup_},
             {QStringLiteral("IND"), ind_}};
    for (const auto& [key, box] : keys_)
        shown_.insert(box, valueOf(box));
    labels_ = {{databasePath_, databaseLabel->text().chopped(1)},
               {backupPath_, backupLabel->text().chopped(1)},
               {bup_, bup_->text()},
               {ind_, ind_->text()}};
    connect(databasePath_, &QLineEdit::textChanged, this, userChanged(databasePath_));
    connect(backupPath_, &QLineEdit::textChanged, this, userChanged(backupPath_));
    connect(ind_, &QCheckBox::toggled, this, userChanged(ind_));
    connect(bup_, &QCheckBox::toggled, this, userChanged(bup_));
}

namespace {
// Why a write of the file failed: the file could not be read (and what the
// user can do about that), or it could not be written.
QString failedFileText(const QString& path, const QString& reason, bool whileReading) {
    return fillText(whileReading ? QStringLiteral("Не удалось прочитать файл %1:\r\n%2\r\nДайте программе право читать "
                                                  "этот файл или замените его исправным файлом настроек.")
                                 : QStringLiteral("Не удалось записать файл %1:\r\n%2"),
                    {QDir::toNativeSeparators(path), reason});
}
}  // namespace

void SettingsPage::showNotSaved(MessageBoxes& boxes, const QString& path, const QString& reason, bool whileReading) {
    boxes.show(QStringLiteral("Настройки не сохранены!\r\n") + failedFileText(path, reason, whileReading),
               QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
}

bool SettingsPage::refusesFolder(MessageBoxes& boxes, const QString& field, const QString& folder,
                                 const std::function<void()>& refusing) {
    if (IniFile::fitsOnALine(folder))
        return false;
    if (refusing)
        refusing();
    boxes.show(fillText(QStringLiteral("Невозможно сохранить %1!\r\nВ нём есть перевод строки или символ NUL:\r\n\"%2\""),
                        {field, withBreaksShown(folder)}),
               QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    return true;
}

void SettingsPage::stopPendingSave() {
    // Nothing goes on as if the file held the new settings.
    savedSignal_.stop();
    saveInd_.stop();
    partly_ = false;
    ctx_.shared.mesO = kNotSavedText;
}

void SettingsPage::notSaved(const QString& reason, bool whileReading) {
    stopPendingSave();
    showNotSaved(ctx_.boxes, settingsPath(), reason, whileReading);
    // Only now: whatever waits for the save's end learns of its failure
    // once the user has been told.
    saving_.failed();
}

void SettingsPage::partlySaved(const QString& reason, bool whileReading) {
    // Every key the press wrote was kept by another: nothing is stored.
    if (storedAtPress_.isEmpty()) {
        notSaved(reason, whileReading);
        return;
    }
    // The file holds the new folders and BUP: the start-up check still
    // runs on them, and the status line tells that not all was stored.
    partly_ = true;
    ctx_.shared.mesO = kPartlySavedText;
    QStringList stored;
    for (const QWidget* box : std::as_const(storedAtPress_))
        stored << fillText(QStringLiteral("«%1»"), {labels_.value(box)});
    {
        const QScopedValueRollback telling(tellingPartly_, true);
        ctx_.boxes.show(fillText(QStringLiteral("Настройки сохранены не полностью!\r\nСохранено: %1.\r\n"
                                                "Не сохранено: «%2».\r\n"),
                                 {stored.join(QStringLiteral(", ")), labels_.value(ind_)}) +
                            failedFileText(settingsPath(), reason, whileReading),
                        QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Error);
    }
    if (std::exchange(savedWhileTelling_, false)) {
        settingsSaved();
    } else if (!savedSignal_.isPending()) {
        // SettingsSaved came before (a second press's IND): the save ends.
        partly_ = false;
        saving_.failed();
    }
}

void SettingsPage::settingsSaved() {
    raisePageEvent(kSettingsSaved);
    // A save that stored only part ends as failed: its box told the user.
    if (std::exchange(partly_, false))
        saving_.failed();
    else
        saving_.done();
}

void SettingsPage::writeInd() {
    IniFile::Bases unchanged;
    const IniFile::Entries ind = shownKeys({ind_}, &unchanged);
    QStringList kept;
    QString reason;
    bool whileReading = false;
    if (!IniFile(settingsPath()).writeStrings(kMain, ind, unchanged, &reason, &kept, &whileReading)) {
        partlySaved(reason, whileReading);
        return;
    }
    written({ind_}, kept);
    ctx_.shared.mesO = kSavedText;
}

void SettingsPage::written(std::initializer_list<const QWidget*> boxes, const QStringList& kept) {
    for (const auto& [key, box] : keys_) {
        if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()) continue;
        // A key another kept still differs from what the page read: a later
        // save leaves it to them too.
        if (!kept.contains(key)) stored_[box] = valueOf(box);
        shown_[box] = valueOf(box);
        changedByUser_.remove(box);
    }
}

QString SettingsPage::valueOf(const QWidget* box) const {
    if (const auto* check = qobject_cast<const QCheckBox*>(box))
        return flagOf(check);
    return static_cast<const QLineEdit*>(box)->text();
}

IniFile::Entries SettingsPage::shownKeys(std::initializer_list<const QWidget*> boxes, IniFile::Bases* unchanged) const {
    IniFile::Entries shown;
    for (const auto& [key, box] : keys_) {
        if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()) continue;
        shown.append({key, valueOf(box)});
        if (valueOf(box) == shown_.value(box)) unchanged->append({key, stored_.value(box)});
    }
    return shown;
}

QPushButton* SettingsPage::makeButton(const QString& name, const QString& text, const QRect& geometry) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(uiFont(8));
    return button;
}

QString SettingsPage::settingsPath() const {
    return FileTools::join(ctx_.programFolder, QStringLiteral("Settings.ini"));
}

void SettingsPage::startupResult(int result) {
    paintField(databasePath_, result == 0 ? kValidFieldColour : kInvalidFieldColour);
    // The folder the start-up check decided from its own read of the file.
    readBack(databasePath_, storedBasePath_, [this] { databasePath_->setText(databaseFolder()); });
    const IniFile::Value bup = IniFile(settingsPath()).read(kMain, QStringLiteral("BUP"));
    readBack(bup_, bup, [this, &bup] { bup_->setChecked(bup.number() != 0); });
    // Until the last key is read back the boxes hold a mix of old and new values.
    loaded_ = false;
    loadInd_.start();
}

void SettingsPage::readBack(QWidget* box, const IniFile::Value& read, const std::function<void()>& put) {
    // What could not be read is not shown as empty or unticked.
    if (read.unreadable()) {
        ctx_.shared.mesO = fillText(kUnreadableText, {QDir::toNativeSeparators(settingsPath()), read.reason});
        unreadableSet_ = ctx_.shared.mesO.sets();
        return;
    }
    // A change made after the save would be lost, and a press kept for the
    // read-back would store the old value again.
    if (changedByUser_.contains(box))
        return;
    const QScopedValueRollback reading(readingBack_, true);
    put();
    shown_[box] = valueOf(box);
    stored_[box] = read.stored();
}

bool SettingsPage::tellsUnreadable(std::uint64_t since) const {
    return unreadableSet_ > since && ctx_.shared.mesO.sets() == unreadableSet_;
}

void SettingsPage::readInd() {
    const IniFile::Value ind = IniFile(settingsPath()).read(kMain, QStringLiteral("IND"));
    readBack(ind_, ind, [this, &ind] { ind_->setChecked(ind.number() != 0); });
}

void SettingsPage::readBackupPath() {
    const IniFile::Value backup = IniFile(settingsPath()).read(kMain, QStringLiteral("Backup_Path"));
    readBack(backupPath_, backup, [this, &backup] { backupPath_->setText(backup.text); });
    loaded_ = true;
    if (std::exchange(saveWhenLoaded_, false))
        save();
}

void SettingsPage::save() {
    if (!saving_.isOpen()) saving_ = UserRequest(ctx_.shared.requests);
    // Until the boxes are read back whole they hold a mix of old and new
    // values: the press is kept and carried out once they are.
    if (!loaded_ || loadInd_.isPending() || loadBackupPath_.isPending()) {
        saveWhenLoaded_ = true;
        return;
    }
    for (QLineEdit* box : {databasePath_, backupPath_}) {
        if (refusesFolder(ctx_.boxes, box == databasePath_ ? kDatabaseFolderField : kBackupFolderField, box->text(),
                          [this] { stopPendingSave(); })) {
            paintField(box, kInvalidFieldColour);
            saving_.failed();
            return;
        }
    }
    // Only a refusal paints the backup path box; a save that passes takes
    // the mark off.
    if (backupPath_->palette().color(QPalette::Base) == kInvalidFieldColour)
        paintField(backupPath_, kValidFieldColour);
    // What the user changed, and each key left as shown where the file
    // lacks it or still holds what the page read and that is not what the
    // box stores; a key another changed since the page read it keeps theirs.
    // Decided by the file as it stands at the write. One replacement of the
    // file: the three are all written or none.
    const IniFile settings(settingsPath());
    IniFile::Bases unchanged;
    const IniFile::Entries three = shownKeys({databasePath_, backupPath_, bup_}, &unchanged);
    // IND follows in a write of its own: a file that would not take it is
    // refused before the first write, not left half saved.
    const IniFile::Entries all = three + shownKeys({ind_}, &unchanged);
    QString reason;
    QStringList kept;
    bool whileReading = false;
    if (!settings.wouldTake(kMain, all, unchanged, &reason, &whileReading) ||
        !settings.writeStrings(kMain, three, unchanged, &reason, &kept, &whileReading)) {
        notSaved(reason, whileReading);
        return;
    }
    written({databasePath_, backupPath_, bup_}, kept);
    storedAtPress_.clear();
    for (const auto& [key, box] : keys_)
        if (box != ind_ && !kept.contains(key)) storedAtPress_ << box;
    savedSignal_.start();
    saveInd_.start();
}

void SettingsPage::chooseDatabaseFolder() {
    // The folder may not hold a database file yet: the name need not exist.
    const std::optional<QString> chosen = ctx_.dialogs.openFile(
        {QStringLiteral("Выбор файла БД"), QStringLiteral("Tumrik files|Korvane.mdb"),
         StartupCheck::kDatabaseFileName, ctx_.programFolder, false});
    if (!chosen)
        return;
    // The chosen file's own folder, whatever the file is called.
    const QString folder = FileTools::folderOf(*chosen);
    if (!folder.isEmpty())
        databasePath_->setText(folder);
}

void SettingsPage::chooseBackupFolder() {
    const std::optional<QString> chosen =
        ctx_.dialogs.chooseFolder(QStringLiteral("Выберите папку для хранения копий БД"));
    if (chosen)
        backupPath_->setText(*chosen);
}

}  // namespace velmora
