#include "paths/ResolvedPath.h"

#include "paths/PathWalk.h"

#include <QList>

namespace velmora {

namespace {
// The lone surrogate a byte that is not UTF-8 stands as, and back.
constexpr char16_t kUndecoded = 0xDC00;
bool isUndecoded(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    return c >= kUndecoded + 0x80 && c <= kUndecoded + 0xFF && !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
}

// The length of the UTF-8 sequence at `i` and its code point, or 0 where the
// bytes there are no UTF-8 (cut off, too long a form, a surrogate).
int utf8At(const uchar* p, qsizetype n, qsizetype i, char32_t& c) {
    const uchar b = p[i];
    int length = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        c = b & 0x1F;
        least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        c = b & 0x0F;
        least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        c = b & 0x07;
        least = 0x10000;
    }
    if (length == 0 || i + length > n) return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

// Where `path` leads, by the names that lead there from the root; past a
// name that leads nowhere, that name and the rest as written.
QByteArray resolvedBytes(const QByteArray& path) {
    PathWalk walk(path);
    // A working folder with no name: no name of the root's leads there.
    if (!walk.ok()) return path;
    QList<QByteArray> names = path.split('/');
    // A separator at the end asks for a folder: past a file it stays.
    const bool endsInSeparator = names.size() > 1 && names.last().isEmpty();
    names.removeAll(QByteArray());
    qsizetype led = 0;
    while (led < names.size() && walk.enter(names.at(led))) ++led;
    QByteArray out = walk.path();
    if (led == names.size()) return endsInSeparator && !walk.enter(QByteArray()) ? out + '/' : out;
    if (out.endsWith('/')) out.chop(1);
    for (qsizetype i = led; i < names.size(); ++i) out.append('/').append(names.at(i));
    return out;
}
}  // namespace

QString pathFromBytes(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            out += QChar(char16_t(p[i++]));
            continue;
        }
        char32_t c = 0;
        const int length = utf8At(p, n, i, c);
        if (length == 0) {
            out += QChar(char16_t(kUndecoded + p[i++]));
            continue;
        }
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
        i += length;
    }
    return out;
}

bool holdsUndecodedBytes(QStringView path) {
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isUndecoded(path, i)) return true;
    return false;
}

QByteArray pathBytes(QStringView path) {
    QByteArray out;
    qsizetype run = 0;  // where the text since the last undecoded byte starts
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isUndecoded(path, i)) continue;
        out += path.mid(run, i - run).toUtf8();
        out += char(path[i].unicode() - kUndecoded);
        run = i + 1;
    }
    return run == 0 ? path.toUtf8() : out + path.mid(run).toUtf8();
}

QString resolvedPath(const QString& path) { return pathFromBytes(resolvedBytes(pathBytes(path))); }

QString lastNameOf(const QString& filePath) { return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1); }

QString resolvedFolderOf(const QString& filePath) {
    const qsizetype cut = filePath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return resolvedPath(QStringLiteral("."));
    return resolvedPath(cut == 0 ? QStringLiteral("/") : filePath.left(cut));
}

QString resolvedFilePath(const QString& filePath) {
    const QString folder = resolvedFolderOf(filePath);
    return folder.endsWith(QLatin1Char('/')) ? folder + lastNameOf(filePath)
                                             : folder + QLatin1Char('/') + lastNameOf(filePath);
}

}  // namespace velmora
