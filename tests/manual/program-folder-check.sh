#!/bin/bash
# Manual check (not part of CI) of the program's own folder and of where Qt
# takes its plugins from, in the real window, with the accessibility bus off
# and on, N tries of each case, for each build given (this one, and one to
# compare):
#  loader     started through the dynamic loader from its own folder (as on a
#             noexec mount): the main window with no box, and a settings save
#             writes Settings.ini beside the program, nothing in the loader's
#             folder;
#  lookalike  a program folder named in cp1251, a theme plugin and a qt.conf
#             in the folder of the look-alike name beside it and in the
#             working folder, on the desktop Ubuntu names: the window, and
#             no plugin loaded;
#  locked     the working folder made unsearchable while Qt starts (a plugin
#             of the user's, from QT_PLUGIN_PATH, does it then), as an
#             unprivileged user: the window, the program still running;
#  killed     a program folder with ";" in its name (the LIKE module goes by
#             a private copy), killed once its window shows: nothing left in
#             its temporary folder;
#  nofolder   no /proc (a mount namespace of its own): the box that says the
#             program has no folder, and the program ends on its "ОК".
#
#   usage: program-folder-check.sh BUILD_DIR [N] [OTHER_BUILD_DIR...]
#   CASES=loader,killed  only those cases
#
# Each build needs velmora, Korvane.mdb, libvelmora_like.so, and the test
# plugin tests/libvelmora_marking_plugin.so (built with the tests; the first
# build's is used for every build). Runs as root (the unprivileged user is
# nobody, and the namespace needs root). Needs Debian's xvfb, xdotool,
# python3-xlib, dbus-x11, at-spi2-core, util-linux (setpriv, unshare).
set -e
BUILD=${1:?usage: program-folder-check.sh BUILD_DIR [N] [OTHER_BUILD_DIR...]}
N=${2:-3}
BUILDS=("$(cd "$BUILD" && pwd)")
shift 2 || shift $#
for other in "$@"; do BUILDS+=("$(cd "$other" && pwd)"); done
HERE=$(cd "$(dirname "$0")" && pwd)

RUN=$(mktemp -d /tmp/program-folder-check.XXXXXX)
chmod 755 "$RUN"
. "$HERE/display.sh"
start_display
eval "$(dbus-launch --sh-syntax)"; PIDS+=("$DBUS_SESSION_BUS_PID")
start_accessibility_bus
echo "display $DISPLAY, run folder $RUN"
for b in "${BUILDS[@]}"; do
    for bus in off on; do
        /usr/bin/python3 "$HERE/program-folder-check.py" "$b" "${BUILDS[0]}/tests/libvelmora_marking_plugin.so" \
            "$N" "$RUN" "$bus"
    done
done
