#pragma once

#include "platform/IniFile.h"

#include <QString>

namespace velmora::test {

// Ini writes fail as the system would fail them, for one scope: `reason`
// at the `step` of the `nth` write from now (1 the next one; 0 every one).
class IniFault {
public:
    IniFault(QString step, QString reason, int nth = 0) {
        IniFile::setFaultSeam([this, step = std::move(step), reason = std::move(reason), nth](const QString& at,
                                                                                             const QString& path) {
            if (at == QStringLiteral("read")) ++writes;  // the first step of every write
            paths << path;
            return at == step && (nth == 0 || writes == nth) ? reason : QString();
        });
    }
    ~IniFault() { IniFile::setFaultSeam(nullptr); }
    IniFault(const IniFault&) = delete;
    IniFault& operator=(const IniFault&) = delete;

    int writes = 0;
    QStringList paths;
};

}  // namespace velmora::test
