#pragma once

#include <QDir>
#include <QString>

namespace velmora::test {

// What the user is told of a save of "Settings.ini", as the tests expect it.

// The status text of a save that stored the folders and BUP but not IND.
inline const QString kPartlySavedStatus = QStringLiteral("Настройки программы сохранены не полностью");

// A write of the file failed: it could not be written, or it could not be
// read, with what to do about that.
inline QString couldNotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось записать файл %1:\r\n%2").arg(QDir::toNativeSeparators(path), reason);
}
inline QString couldNotRead(const QString& path, const QString& reason) {
    return QStringLiteral("Не удалось прочитать файл %1:\r\n%2\r\nДайте программе право читать этот файл или "
                          "замените его исправным файлом настроек.")
        .arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace velmora::test
