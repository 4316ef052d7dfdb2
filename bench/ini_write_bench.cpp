// One write of "Settings.ini" (one key changed, so the file is replaced:
// the lock, the look for side files a stopped write left, the side file, its
// flush, the rename and the folder's flush) with 0 and 100,000 other files
// beside it, as in a program folder shared with many others. The look for
// left side files reads every name in the folder: its cost per other file is
// the difference of the two figures over 100,000. The flushes go to the disk
// and weigh most in the time, so the instructions per file are best counted
// by running this under callgrind, collecting only in IniFile::writeStrings.
// A write that changes nothing is timed apart: it writes nothing and flushes
// nothing, so its cost is the reads and the look at the lock.

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

using velmora::IniFile;

// A folder with Settings.ini and `others` empty files of other names, made
// once for each count; the path of its Settings.ini.
QString settingsWith(int others) {
    struct Made {
        QTemporaryDir dir;
        QString settings;
    };
    static std::map<int, std::unique_ptr<Made>> made;
    std::unique_ptr<Made>& folder = made[others];
    if (!folder) {
        folder = std::make_unique<Made>();
        const QString at = folder->dir.path() + QStringLiteral("/Программа «Склад» 📦");
        QDir().mkpath(at);
        folder->settings = at + QStringLiteral("/Settings.ini");
        QFile settings(folder->settings);
        if (settings.open(QIODevice::WriteOnly))
            settings.write(QStringLiteral("[Main]\r\nBase_Path=/данные/Склад «Иван»/\r\nBackup_Path=\r\nBUP=0\r\nIND=0\r\n")
                               .toUtf8());
        for (int i = 0; i < others; ++i) {
            const QByteArray name = QFile::encodeName(at + QStringLiteral("/Накладная №%1 «склад».txt").arg(i));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    return folder->settings;
}

void BM_SettingsWrite(benchmark::State& state) {
    const IniFile ini(settingsWith(int(state.range(0))));
    int turn = 0;
    for (auto _ : state) {
        QString reason;
        if (!ini.writeString(QStringLiteral("Main"), QStringLiteral("IND"), QString::number(++turn % 2), &reason)) {
            state.SkipWithError(reason.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_SettingsWrite)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

// A write of a key as the file holds it: nothing is written. It is decided
// on the file as no other write leaves it, under the shared lock of a look
// (the lock file is there once one write was made), with no flush at all.
void BM_SettingsWriteOfNothing(benchmark::State& state) {
    const IniFile ini(settingsWith(0));
    QString reason;
    if (!ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason)) {
        state.SkipWithError(reason.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!ini.writeString(QStringLiteral("Main"), QStringLiteral("BUP"), QStringLiteral("0"), &reason)) {
            state.SkipWithError(reason.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_SettingsWriteOfNothing)->Unit(benchmark::kMicrosecond);

}  // namespace
