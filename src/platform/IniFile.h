#pragma once

#include <QString>

namespace velmora {

// One ini file, read and written one key at a time. A missing file, section or
// key reads as "" (or 0); a write creates the file and the section when needed
// and changes only its own line. UTF-8 text.
class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& fallback = {}) const;
    // An integer value that does not begin with a number reads as 0.
    int readInt(const QString& section, const QString& key, int fallback = 0) const;
    bool writeString(const QString& section, const QString& key, const QString& value) const;
    bool writeInt(const QString& section, const QString& key, int value) const;

private:
    QString path_;
};

}  // namespace velmora
