#!/bin/bash
# Manual check (not part of CI): do the user's keys and clicks take effect in
# the order they were made, in the real window, with the accessibility bus on
# and off? Runs the program from a copied folder (Cyrillic names with blanks)
# on a database with three Others parts of the group "Реле" (РЭС-10, РЭС-12,
# РЭС-15, stock 12 each; BUP=0, IND=0, so that a close ends at once), and for
# each case and try, anew: lists the parts on the page "Прочие" ("Все
# элементы"), clicks РЭС-10's row, stops the program (SIGSTOP, as if busy),
# types the row menu's "Обнулить кол-во" (Shift+F10, Down three times, Enter)
# with xdotool, then makes the case's click, continues the program (SIGCONT)
# and reads the outcome: the stock of РЭС-10 and РЭС-12 from the database
# (sqlite3), the program's windows (X), and what its window shows (AT-SPI: the
# page in front, the focus, the rows listed, the status line).
#
#   case 1  a click on РЭС-12's row          held: РЭС-10 zeroed, РЭС-12 not
#   case 2  a click on "Все группы"          held: that, and the groups listed
#   case 3  a click on "Все элементы"        held: that, the parts listed and
#                                            the focus on the button clicked
#   case 4  a click on "Выбрать элемент"     held: that, and "Поиск элемента" shown
#   case 5  a click on the tab "Микросхемы"  held: that, and that page in front
#   case 6  the close box (WM_DELETE_WINDOW, held: РЭС-10 zeroed, РЭС-12 not, and
#           sent as the window system does)  then the program ends
#   case 7  one turn of the wheel (up) over  held: РЭС-10 zeroed, РЭС-12 not,
#           the tabs; the page "Микросхемы"  К155ЛА3 not, and "Микросхемы" in
#           lists К155ЛА3 (stock 5), chosen   front
# In cases 1-5 and 7 no other window (a box) may be open and the program runs on.
#
#   case 8  not a typed choice: with the program running (not stopped), the
#           key Insert (Orca's modifier, which Orca keeps for itself; with
#           READER=listener the listener keeps it; with the bus off it passes),
#           then at once a click on РЭС-12's row; the time from the click to
#           the row showing chosen is measured (the pixels of its blank group
#           cell, read every millisecond), and so is a plain click without the
#           key before it: the difference is how long the key held the click.
#           held: РЭС-12 chosen, and no stock changed.
#
#   usage: input-order-check.sh BUILD_DIR [TRIES]   (TRIES per case, default 4)
#   A11Y=1       the accessibility bus on: the AT-SPI bus and registry and a
#                screen reader listening to keys, so that Qt's bridge holds
#                each key until the bus answers (it installs its key filter
#                only once some client listens for events, and gives a key
#                back when the answer comes, or, with every key it holds, when
#                its call is not answered within 100 ms). A monitor on the bus
#                counts, per try, the bridge's key calls (NotifyListenersSync)
#                and the registry's calls to the reader (NotifyEvent); the
#                program's own output counts the calls that went unanswered.
#                Without A11Y the bus is off while the events are handled: it
#                is started for the reading alone, after them, and stopped
#                again (Qt's bridge comes on as the bus appears).
#   READER=orca  (default with A11Y) Orca, its speech and braille off, its
#                debug output in the run folder; it answers most key calls
#                only after the bridge's 100 ms. It refuses to start while
#                another Orca of the same user runs: then run as another
#                user, or use READER=listener
#   READER=listener  a small AT-SPI client of this folder that listens for
#                focus changes and every key (synchronously) and takes none
#                but Insert, as a screen reader keeps its own modifier; it
#                answers each key call in time
#   CASES="1 3"  only these cases
#   LOAD=n       n busy workers beside it (stress-ng, else shell loops)
#   SETTLE=s     seconds waited after the program is continued (default 4)
#   RESULTS=file the counts are appended there (default: in the run folder);
#                at the end the table of every run in it is printed, so runs
#                of other builds and of the bus on and off with one RESULTS
#                file make one table: case x build x bus -> tries held / tries
#   BUILD_NAME   the build's name in the table (default: the commit its folder's
#                work tree is at, which may be past the one built)
#
# How to read it: a line per try (HELD or FAILED, the stock, whether the program
# runs or when it ended, its windows, the tab in front, the focus, the rows
# listed as name and stock, the row selected, the status line, and with A11Y
# the key calls seen on the bus: 12 for the keys typed, presses and releases),
# a line per case, then the table. "(+n setup)" counts tries whose
# set-up (the list, РЭС-10's row chosen, the window holding the keyboard focus)
# did not come out: those are not tries. Screenshots after each try
# (after-CASE-TRY.png) and the program's output are kept in the run folder.
# Everything runs on an X display of its own (Xvfb picks a free one), with
# openbox, on a private session bus; the program is found by its process id.
# Needs Debian's xvfb, xdotool, openbox, dbus, x11-utils, imagemagick,
# sqlite3, python3-xlib, at-spi2-core, python3-gi and gir1.2-atspi-2.0, and
# with READER=orca orca.
set -e
BUILD=${1:?usage: input-order-check.sh BUILD_DIR [TRIES]}
BUILD=$(cd "$BUILD" && pwd)
TRIES=${2:-4}
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3

if [ -z "$INPUT_ORDER_BUS" ]; then
    # The private session bus lives as long as the check.
    exec env INPUT_ORDER_BUS=1 dbus-run-session -- "$0" "$@"
fi

RUN=$(mktemp -d /tmp/input-order-check.XXXXXX)
. "$HERE/display.sh"
make_others_app
sqlite3 "$RUN/Korvane.pristine.mdb" <<'SQL'
INSERT INTO GS VALUES (3, 'Логика', 'Chips', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-');
INSERT INTO Chips VALUES (2, 'К155ЛА3', 'Логика', 5, '4И-НЕ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
SQL
export BUILD_NAME=${BUILD_NAME:-$(git -C "$BUILD" rev-parse --short HEAD 2>/dev/null || basename "$BUILD")}
export RESULTS=${RESULTS:-$RUN/results.tsv}

start_display
# A window manager gives the window that is clicked the keyboard.
openbox >"$RUN/openbox.log" 2>&1 & PIDS+=($!)
sleep 1
# Qt's bridge comes on as soon as it finds the accessibility bus (with the bus
# off, only for the reading after each try).
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
echo "build $BUILD_NAME ($BUILD), display $DISPLAY, run folder $RUN, bus $([ -n "$A11Y" ] && echo on || echo off)"

if [ -n "$A11Y" ]; then
    start_accessibility_bus
    dbus-monitor --address "$BUS" "type='method_call',member='NotifyListenersSync'" \
                 "type='method_call',member='NotifyEvent'" >"$RUN/a11y-monitor.log" 2>&1 & PIDS+=($!)
    if [ "${READER:-orca}" = orca ]; then
        start_orca
    else
        $PY "$HERE/input-order-check.py" --listen >"$RUN/listener.log" 2>&1 & PIDS+=($!)
    fi
    # Ready once the reader has registered for events (and it still runs).
    if ! wait_for_reader; then
        echo "the screen reader did not start:" >&2; cat "$RUN/orca.log" "$RUN/listener.log" 2>/dev/null >&2; exit 1
    fi
    echo "listening for events on the bus: $(dbus-send --bus="$BUS" --print-reply \
         --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry org.a11y.atspi.Registry.GetRegisteredEvents |
         grep -c 'struct {') registrations (${READER:-orca})"
fi

if [ "${LOAD:-0}" -gt 0 ]; then
    if command -v stress-ng >/dev/null; then
        stress-ng --cpu "$LOAD" --timeout 3600 >/dev/null 2>&1 & PIDS+=($!)
    else
        for i in $(seq 1 "$LOAD"); do (exec timeout 3600 sh -c 'while :; do :; done') & PIDS+=($!); done
    fi
fi

$PY "$HERE/input-order-check.py" tries "$APP" "$RUN/Korvane.pristine.mdb" "$RUN" "$TRIES"
echo
$PY "$HERE/input-order-check.py" --table "$RESULTS"
