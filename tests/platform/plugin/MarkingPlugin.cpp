// A plugin of the kind Qt loads while the application object is made (a
// platform theme, by the keys Qt asks for under the offscreen platform and
// on an Ubuntu desktop), as anyone could put one where Qt looks. Loaded, it
// runs code at once: it writes the path it was loaded from, a line, to the
// file VELMORA_TEST_PLUGIN_MARK names; and where asked, it does what another
// program could do at that moment to the folder VELMORA_TEST_PLUGIN_FOLDER
// names: takes every right on it away ("lock") or removes it ("remove").
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class MarkingPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "MarkingPlugin.json")
};

namespace {

__attribute__((constructor)) void loaded() {
    Dl_info self{};
    ::dladdr(reinterpret_cast<void*>(&loaded), &self);
    if (const char* mark = std::getenv("VELMORA_TEST_PLUGIN_MARK")) {
        const int fd = ::open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::dprintf(fd, "%s\n", self.dli_fname ? self.dli_fname : "?");
            ::close(fd);
        }
    }
    const char* folder = std::getenv("VELMORA_TEST_PLUGIN_FOLDER");
    const char* act = std::getenv("VELMORA_TEST_PLUGIN_ACT");
    if (!folder || !act) return;
    if (std::strcmp(act, "lock") == 0) ::chmod(folder, 0);
    if (std::strcmp(act, "remove") == 0) ::rmdir(folder);
}

}  // namespace

#include "MarkingPlugin.moc"
