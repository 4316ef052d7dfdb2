#!/bin/bash
# Manual check (not part of CI): two instances of the program on one
# Settings.ini, each changing one setting on its "Настройки" page and pressing
# "Сохранить настройки" at about the same time (the second press 0 to 0.15 s
# after the first, which instance first taking turns). N rounds; after each,
# Settings.ini must hold both changes. Rounds take turns between two pairs:
# A ticks BUP and B ticks IND, or A types a backup folder and B ticks BUP. A
# round that lost a change is LOST, with the file as it was left and a
# picture of the screen in the run folder.
#
#   usage: settings-check.sh BUILD_DIR [N]
#   WAIT=s  how long a round waits after the second press (default 5 s: IND
#           is written 0.5 s after it, and the check after the save reads
#           the boxes back 1 to 2 s after it)
#   LINKED=1  two program folders, each with its Settings.ini a link to one
#           file in a third folder: each instance runs from its own folder
#           and reaches the one file through its own link
#
# Without LINKED both run from one copied program folder; with LINKED=1 each
# runs from a program folder of its own (the second a copy of the first, less
# the database). Both on an X display of their own, each window found by its
# process id. Needs Debian's xvfb, xdotool,
# python3-xlib.
set -e
BUILD=${1:?usage: settings-check.sh BUILD_DIR [N]}
BUILD=$(cd "$BUILD" && pwd)
N=${2:-10}
HERE=$(cd "$(dirname "$0")" && pwd)

RUN=$(mktemp -d /tmp/settings-check.XXXXXX)
APP="$RUN/папка программы"
APP_B="$APP"
mkdir -p "$APP"
cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$APP/"
printf '[Main]\r\nBase_Path=%s/\r\nBackup_Path=\r\nBUP=0\r\nIND=0\r\n' "$APP" >"$APP/Settings.ini"
if [ -n "$LINKED" ]; then
    SHARED="$RUN/общие настройки"
    APP_B="$RUN/вторая папка программы"
    mkdir -p "$SHARED" "$APP_B"
    mv "$APP/Settings.ini" "$SHARED/Settings.ini"
    cp "$APP/velmora" "$APP/libvelmora_like.so" "$APP_B/"
    ln -s "$SHARED/Settings.ini" "$APP/Settings.ini"
    ln -s "../общие настройки/Settings.ini" "$APP_B/Settings.ini"
fi

SCREEN=1800x700x24
. "$HERE/display.sh"
start_display
echo "display $DISPLAY, run folder $RUN${LINKED:+, each instance through its own link}"

"$APP/velmora" >"$RUN/a.log" 2>&1 & PIDS+=($!); A=$!
"$APP_B/velmora" >"$RUN/b.log" 2>&1 & PIDS+=($!); B=$!
/usr/bin/python3 "$HERE/settings-check.py" "$APP" "$N" "$A" "$B" "$RUN"
