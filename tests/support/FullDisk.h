#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace velmora::test {

// A small disk of its own mounted at a folder for one test (tmpfs), to be
// filled to the last byte: what a full disk does to a write, for real.
// Mounting needs the right to (root, or a container that grants it);
// without it mounted() is false and the test is skipped.
class FullDisk {
public:
    explicit FullDisk(QString folder, int kilobytes = 64) : folder_(std::move(folder)) {
        if (!QDir().mkpath(folder_)) return;
        mounted_ = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                 QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"),
                                                 folder_});
    }
    ~FullDisk() {
        if (!mounted_) return;
        if (!run(QStringLiteral("umount"), {folder_})) run(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& folder() const { return folder_; }

    // Fills what is left with the file "filler": afterwards no byte more
    // can be written.
    bool fill() {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size()) {}
        while (filler.write("x", 1) == 1) {}
        filler.close();
        QFile probe(folder_ + QStringLiteral("/probe"));
        const bool full = !probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || probe.write("x", 1) != 1;
        probe.remove();
        return full;
    }
    // Frees the room again.
    void release() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return folder_ + QStringLiteral("/filler"); }
    static bool run(const QString& program, const QStringList& arguments) {
        QProcess p;
        p.start(program, arguments);
        return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString folder_;
    bool mounted_ = false;
};

}  // namespace velmora::test
