#!/bin/bash
# Manual check (not part of CI): after a quantity dialog has closed, is the
# keyboard back on the row it was opened from? Runs the program from a copied
# folder (Cyrillic names with blanks) on a database with three Others parts
# of the group "Реле" (РЭС-10, РЭС-12, РЭС-15, stock 12 each; BUP=0, IND=0),
# and for each case and try, anew: lists the parts on the page "Прочие"
# ("Все элементы"), clicks РЭС-10's row, opens its take or put dialog from
# the keyboard (Shift+F10, Down as needed, Enter), closes it as the case says,
# waits for the list to come again, then presses Shift+F10 and looks whether
# a row menu opened (a popup menu window of the program's). It reads what the
# window shows over AT-SPI (the focus, the row selected) and the stock of
# РЭС-10 from the database (sqlite3).
#
#   case 1  put, 1, Tab, Space         (the confirm button by Space)
#   case 2  take, 1, Tab, Space
#   case 3  put, 1, Tab, Enter         (the confirm button by Enter)
#   case 4  take, 1, a click on "Взять"
#   case 5  take, Tab, Tab, Space      (Отмена by Space)
#   case 6  put, Tab, Tab, Enter       (Отмена by Enter)
#   case 7  put, a click on "Отмена"
#   case 8  take, the close box        (Alt+F4 through the window manager)
#   case 9  take, 99, Tab, Space: the error box, Enter; Escape (which does
#           nothing in the dialog), Tab, Tab, Space (Отмена)
#   case 10 put, -5, a click on "Добавить": the error box, Escape; then the
#           close box
#   case 11 put, typed at once, 40 ms apart: Shift+F10, Down, Enter, 1, Tab,
#           Space (the issue's keys)
# A try HELD when Shift+F10 opened a row menu, РЭС-10's row selected, and
# the stock is what the case left (+1, -1 or 12).
#
#   usage: quantity-focus-check.sh BUILD_DIR [TRIES]   (TRIES per case, default 3)
#   A11Y=1      the accessibility bus on, with Orca listening (its speech and
#               braille off, every utterance written to its debug file in the
#               run folder): what Orca said after the dialog closed and after
#               Shift+F10 is printed with each try. Orca refuses to start
#               while another Orca of the same user runs.
#               Without A11Y the bus is off while the keys are handled: it is
#               started for the reading alone, after them, and stopped again.
#   CASES="1 5" only these cases
#   RESULTS=file the counts are appended there (default: in the run folder);
#               at the end the table of every run in it is printed, so runs of
#               other builds and of the bus on and off make one table
#   BUILD_NAME  the build's name in the table (default: the commit its
#               folder's work tree is at)
# Everything runs on an X display of its own (Xvfb picks a free one), with
# openbox, on a private session bus; the program is found by its process id.
# Needs Debian's xvfb, xdotool, openbox, dbus, sqlite3, python3-xlib,
# at-spi2-core, python3-gi, gir1.2-atspi-2.0, and with A11Y orca.
set -e
BUILD=${1:?usage: quantity-focus-check.sh BUILD_DIR [TRIES]}
BUILD=$(cd "$BUILD" && pwd)
TRIES=${2:-3}
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3

if [ -z "$QUANTITY_FOCUS_BUS" ]; then
    # The private session bus lives as long as the check.
    exec env QUANTITY_FOCUS_BUS=1 dbus-run-session -- "$0" "$@"
fi

RUN=$(mktemp -d /tmp/quantity-focus-check.XXXXXX)
. "$HERE/display.sh"
make_others_app
export BUILD_NAME=${BUILD_NAME:-$(git -C "$BUILD" rev-parse --short HEAD 2>/dev/null || basename "$BUILD")}
export RESULTS=${RESULTS:-$RUN/results.tsv}

start_display
# A window manager gives the window that is clicked the keyboard, and its close box.
openbox >"$RUN/openbox.log" 2>&1 & PIDS+=($!)
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
echo "build $BUILD_NAME ($BUILD), display $DISPLAY, run folder $RUN, bus $([ -n "$A11Y" ] && echo on || echo off)"

if [ -n "$A11Y" ]; then
    start_accessibility_bus
    start_orca
    if ! wait_for_reader; then
        echo "Orca did not start:" >&2; cat "$RUN/orca.log" >&2; exit 1
    fi
fi

$PY "$HERE/quantity-focus-check.py" tries "$APP" "$RUN/Korvane.pristine.mdb" "$RUN" "$TRIES"
echo
$PY "$HERE/quantity-focus-check.py" --table "$RESULTS"
