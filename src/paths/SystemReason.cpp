/*
 * Turns an errno value into a short Russian text. One switch maps each known code to a fixed
 * string, and a code outside it falls to the default, which shows the bare number. The function
 * keeps no state and does not read errno itself, so a caller has to pass the value it saved before
 * another system call could replace it.
 */
#include "paths/SystemReason.h"

#include <cerrno>

namespace velmora {

QString systemReason(int error) {
    switch (error) {
    case EACCES: return QStringLiteral("Нет прав доступа");
    case EPERM: return QStringLiteral("Операция не разрешена: файл защищён от изменений или принадлежит другому пользователю");
    case EROFS: return QStringLiteral("Диск доступен только для чтения");
    // Besides a full disk, this covers the code writeAll() sets when a write takes nothing.
    case ENOSPC: return QStringLiteral("На диске нет места");
    case EDQUOT: return QStringLiteral("Исчерпана дисковая квота пользователя");
    case EFBIG: return QStringLiteral("Файл слишком велик");
    case EIO: return QStringLiteral("Ошибка ввода-вывода: диск или сетевой ресурс не отвечает как следует");
    case EREMOTEIO: return QStringLiteral("Ошибка ввода-вывода на удалённом устройстве");
    case EISDIR: return QStringLiteral("Это папка, а не файл");
    // PathWalk fails with this for a name that follows a file, as "b" does in "a.txt/b".
    case ENOTDIR: return QStringLiteral("Часть пути не является папкой");
    // PathWalk gives this at the 41st link of one walk, so a long chain without a loop ends here
    // too: hence both causes in the text.
    case ELOOP: return QStringLiteral("Ссылки на пути образуют петлю или их слишком много");
    case ENAMETOOLONG: return QStringLiteral("Слишком длинное имя файла или путь");
    // PathWalk also falls back to this code when a step fails with errno 0.
    case ENOENT: return QStringLiteral("Нет такого файла или папки");
    case EEXIST: return QStringLiteral("Файл с таким именем уже есть");
    case ENOTEMPTY: return QStringLiteral("Папка не пуста");
    case EBUSY: return QStringLiteral("Файл или устройство занято");
    case ETXTBSY: return QStringLiteral("Файл занят выполняющейся программой");
    // On Linux EWOULDBLOCK is the same number, so a case of its own would be a duplicate label and
    // not compile.
    case EAGAIN: return QStringLiteral("Ресурс временно недоступен");
    case EINVAL: return QStringLiteral("Файловая система не принимает эту операцию");
    case ENOSYS: return QStringLiteral("Система не поддерживает эту операцию");
    // ENOTSUP has this same number on Linux and gets this text too.
    case EOPNOTSUPP: return QStringLiteral("Файловая система не поддерживает эту операцию");
    case ENOLCK: return QStringLiteral("Файловая система не даёт заблокировать файл");
    case EDEADLK: return QStringLiteral("Блокировка файла привела бы к взаимной блокировке");
    case EXDEV: return QStringLiteral("Файлы лежат на разных дисках");
    case EMLINK: return QStringLiteral("У файла слишком много имён");
    case EMFILE: return QStringLiteral("Программа открыла слишком много файлов");
    case ENFILE: return QStringLiteral("В системе открыто слишком много файлов");
    case ENOMEM: return QStringLiteral("Недостаточно памяти");
    case EINTR: return QStringLiteral("Операция прервана");
    case ESTALE: return QStringLiteral("Файл на сетевом диске больше недоступен");
    case ENXIO: return QStringLiteral("Устройство или адрес недоступны");
    case ENODEV: return QStringLiteral("Нет такого устройства");
    case ENOMEDIUM: return QStringLiteral("В устройстве нет носителя");
    case ENOTCONN: return QStringLiteral("Нет связи с сетевым диском");
    case ETIMEDOUT: return QStringLiteral("Сетевой диск не ответил вовремя");
    case EHOSTDOWN: return QStringLiteral("Компьютер с сетевым диском выключен");
    case EHOSTUNREACH: return QStringLiteral("Компьютер с сетевым диском недоступен");
    case ENETDOWN: return QStringLiteral("Сеть отключена");
    case ENETUNREACH: return QStringLiteral("Сеть недоступна");
    case ECONNREFUSED: return QStringLiteral("Сетевой диск отказал в соединении");
    case ECONNRESET: return QStringLiteral("Соединение с сетевым диском прервано");
    case EOVERFLOW: return QStringLiteral("Размер файла не умещается в пределах, понятных программе");
    case EBADF: return QStringLiteral("Файл закрыт или открыт не для этой операции");
    // Zero lands here as well: systemReason(0) gives a text that ends in "0".
    default: return QStringLiteral("Системная ошибка номер %1").arg(error);
    }
}

}  // namespace velmora
