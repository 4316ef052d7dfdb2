#!/bin/bash
# Manual check (not part of CI): does the window system's close, sent in the
# first seconds after start, bring the backup question? Runs the program N
# times from a copied folder with BUP=1 and a database, and each time sends
# WM_DELETE_WINDOW as the window system does, straight to the program's own
# window (or through openbox with WM=1), at a random moment 0 to SPREAD s
# (default 1.4) after the status "БД успешно подключена"; then waits up to 14 s
# for the program's "Копия БД" box. A try whose close brought nothing is
# LOST: its windows and (with gdb) its threads' stacks are kept in the run
# folder, a second close follows 10 s later, and whether the program still
# runs is told.
#
#   usage: close-check.sh BUILD_DIR [N]
#   A11Y=1   a private session bus, the AT-SPI bus and registry, Qt's bridge
#            always on, and a reader that reads the status line over the bus
#            every 50 ms; the close is timed from the status it reads
#            (without it, from the window's mapping: the status is due 1 s
#            after it)
#   WM=1     openbox, and the close through it (wmctrl -c)
#   LOAD=n   n busy workers beside it (stress-ng, else shell loops)
#   SPREAD=s the close 0 to s seconds after the status
#
# Everything runs on an X display of its own (Xvfb picks a free one) and the
# program is found by its process id, never by its title alone: another
# session's Xvfb on a fixed display number would otherwise take the
# program, its closes and its boxes, and a window of another instance
# (another session's, or one left running) would be taken for this one's.
# Needs Debian's xvfb, python3-xlib; with A11Y dbus, at-spi2-core,
# python3-gi and gir1.2-atspi-2.0; with WM openbox and wmctrl.
set -e
BUILD=${1:?usage: close-check.sh BUILD_DIR [N]}
BUILD=$(cd "$BUILD" && pwd)
N=${2:-12}
HERE=$(cd "$(dirname "$0")" && pwd)

if [ -n "$A11Y" ] && [ -z "$CLOSE_CHECK_BUS" ]; then
    # The private session bus lives as long as the check.
    exec env CLOSE_CHECK_BUS=1 dbus-run-session -- "$0" "$@"
fi

RUN=$(mktemp -d /tmp/close-check.XXXXXX)
APP="$RUN/папка программы"
mkdir -p "$APP" "$RUN/копии"
cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$APP/"
printf '[Main]\r\nBase_Path=%s/\r\nBackup_Path=%s/копии/\r\nBUP=1\r\nIND=0\r\n' "$APP" "$RUN" >"$APP/Settings.ini"

. "$HERE/display.sh"
start_display
echo "display $DISPLAY, run folder $RUN"

if [ -n "$WM" ]; then openbox >"$RUN/openbox.log" 2>&1 & PIDS+=($!); sleep 1; fi
if [ -n "$A11Y" ]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$RUN/atspi.log" 2>&1 & PIDS+=($!)
    sleep 1
    /usr/libexec/at-spi2-registryd >"$RUN/registryd.log" 2>&1 & PIDS+=($!)
    sleep 1
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi
if [ "${LOAD:-0}" -gt 0 ]; then
    if command -v stress-ng >/dev/null; then
        stress-ng --cpu "$LOAD" --timeout 3600 >/dev/null 2>&1 & PIDS+=($!)
    else
        for i in $(seq 1 "$LOAD"); do (exec timeout 3600 sh -c 'while :; do :; done') & PIDS+=($!); done
    fi
fi

/usr/bin/python3 "$HERE/close-check.py" "$APP" "$N" "$RUN"
