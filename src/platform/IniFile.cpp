#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace velmora {

namespace {

QStringList readLines(const QString& path, bool* crlf = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(f.readAll());
    if (crlf) *crlf = text.contains(QStringLiteral("\r\n"));
    QStringList lines = text.split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith('[')) return false;
    const qsizetype close = t.indexOf(']');
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyOf(const QString& line, QString* key, QString* value) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    const QString t = line.trimmed();
    if (t.startsWith(';')) return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// Line range [begin, end) of a section's body; begin < 0 when the section is missing.
void sectionRange(const QStringList& lines, const QString& section, int* header, int* end) {
    *header = -1;
    *end = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSection(lines[i], &name)) continue;
        if (*header >= 0) { *end = i; return; }
        if (name.compare(section, Qt::CaseInsensitive) == 0) *header = i;
    }
    if (*header >= 0) *end = int(lines.size());
}

}  // namespace

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const {
    const QStringList lines = readLines(path_);
    int header = 0, end = 0;
    sectionRange(lines, section, &header, &end);
    if (header < 0) return fallback;
    for (int i = header + 1; i < end; ++i) {
        QString k, v;
        if (keyOf(lines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return fallback;
}

int IniFile::readInt(const QString& section, const QString& key, int fallback) const {
    const QString v = readString(section, key, QStringLiteral("\x01"));
    if (v == QStringLiteral("\x01")) return fallback;
    // The leading number, as far as it goes; none reads as 0.
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v.at(i) == '-' || v.at(i) == '+')) { negative = v.at(i) == '-'; ++i; }
    long long n = 0;
    bool any = false;
    for (; i < v.size() && v.at(i) >= '0' && v.at(i) <= '9'; ++i) {
        any = true;
        n = n * 10 + (v.at(i).unicode() - '0');
        if (n > INT32_MAX) break;
    }
    if (!any) return 0;
    return int(negative ? -n : n);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) const {
    bool crlf = true;
    QStringList lines = readLines(path_, &crlf);
    if (!QFile::exists(path_)) crlf = true;
    int header = 0, end = 0;
    sectionRange(lines, section, &header, &end);
    const QString entry = key + '=' + value;
    if (header < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
        lines.append('[' + section + ']');
        lines.append(entry);
    } else {
        int lastKey = header;
        bool done = false;
        for (int i = header + 1; i < end; ++i) {
            QString k, v;
            if (!keyOf(lines[i], &k, &v)) continue;
            lastKey = i;
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                done = true;
                break;
            }
        }
        if (!done) lines.insert(lastKey + 1, entry);
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    f.write((lines.join(eol) + eol).toUtf8());
    return f.commit();
}

bool IniFile::writeInt(const QString& section, const QString& key, int value) const {
    return writeString(section, key, QString::number(value));
}

}  // namespace velmora
