#!/bin/bash
# Manual check (not part of CI) of where the program's paths lead, in the
# real window, for each program given (this build's, and one to compare):
#  - a Base_Path of 32 KB and of 128 KB through real folders: the time from
#    the start to the "too long" box;
#  - Base_Path and Backup_Path through a link to a folder named in cp1251,
#    with a folder beside it named by the U+FFFD that Qt reads those bytes as:
#    the close's backup, answered "Да", and which box follows and which folder
#    holds the copy.
#
#   usage: path-check.sh BUILD_DIR [N] [OTHER_PROGRAM...]
#
# Everything runs on an X display of its own; the program is found by its
# process id. Needs Debian's xvfb, xdotool, python3-xlib (Debian's own python3).
set -e
BUILD=${1:?usage: path-check.sh BUILD_DIR [N] [OTHER_PROGRAM...]}
BUILD=$(cd "$BUILD" && pwd)
N=${2:-2}
shift 2 || shift $#
HERE=$(cd "$(dirname "$0")" && pwd)

RUN=$(mktemp -d /tmp/path-check.XXXXXX)
APP="$RUN/папка программы"
mkdir -p "$APP"
cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$APP/"
PROGRAMS=("$APP/velmora")
for other in "$@"; do cp "$other" "$APP/velmora-other"; PROGRAMS+=("$APP/velmora-other"); done

. "$HERE/display.sh"
start_display
echo "display $DISPLAY, run folder $RUN"
/usr/bin/python3 "$HERE/path-check.py" "$APP" "$N" "$RUN" "${PROGRAMS[@]}"
