#!/bin/bash
# Manual check (not part of CI): does the main window's close, made as the
# window system makes it, come after everything the user asked before it, and
# stay when that fails? Runs the program from a copied folder (Cyrillic names
# with blanks) on a database whose Others page has the group "Реле" with
# РЭС-10 (12 in stock) and РЭС-12, and the group "Пустая" without parts
# (BUP=0, IND=0: a close ends the program at once), and for each case and
# try, anew:
#
#   startup    the close in the first seconds after start brings the backup
#              question (BUP=1 for this case): sent at a random moment 0 to
#              SPREAD s (default 1.4) after the status "БД успешно подключена"
#   edit       the part editing form of РЭС-10: a comment typed, "Внести
#              изменения" clicked and at once the close box: the comment is
#              stored, then the program ends
#   edit-alt   the same, the close by Alt+F4 on the main window (openbox)
#   rename     the group editing form of "Реле": a new name, "Внести
#              изменения", "Да" to the members question and the close box
#              50 ms later: the group and its parts renamed, then the end
#   remove     "Удалить группу" typed on "Пустая" while the program is busy
#              (SIGSTOP), then the close box: the group removed, then the end
#   locked     another program holds the database (sqlite3, BEGIN EXCLUSIVE);
#              "Обнулить кол-во" typed on РЭС-10 while the program is busy,
#              then the close box (so the close waits for the change): after
#              the change has failed on the lock the program still runs, its
#              status line shows the failure and РЭС-10 keeps its 12; once
#              the lock is gone a second close ends it
#   locked-late  the same, the close box 0.3 s after the keys, while the
#              change waits for the lock (the close reaches the program only
#              after the change has failed)
#   busy       another import holds the folder (its lock file locked): the
#              import's "БД занята" box, the close box clicked behind it (Qt
#              drops that close by itself), the lock let go, "ОК": the file
#              imported, then the end
#   busy-cancel  the same, "Отмена": nothing imported, then the end
#   refused    the take dialog of РЭС-10 with 13: "Вы не можете взять
#              больше..." answered with Return, the dialog closed with
#              "Отмена", the frame's close button 0.2 s later: the end (the
#              failure was seen before the close)
#   save-locked  another instance holds the lock of Settings.ini; BUP ticked,
#              "Сохранить настройки", the frame's close button 0.1 s later
#              (while the save waits 2 s for the lock): the failure's box,
#              Return: the program stays with "Настройки программы не
#              сохранены"; a second close ends it
#   idle-alt   BUP=1, nothing started, Alt+F4: the backup question comes, and
#              the status line does not say "Программа закроется после
#              выполнения начатых действий..." (with Orca: nor does Orca)
#   refused-25d  as "refused", but the X server's clock moved 25 days on
#              (past half the wrap of its 32-bit time) between the dialog's
#              close and the close box: the end
#   answered-25d  as "refused", the X server's clock moved 25 days on while
#              the refusal box is open, then the box answered: the end
#   locked-untimed  as "locked-late", the close sent without a time
#              (CurrentTime, as some window managers' close key sends it):
#              it reached the program before the failure was shown, so the
#              program stays and shows it (with Orca: the closing text is
#              never said); once the lock is gone a second close ends it
#   taken-name  "Реле" renamed to "Пустая", a name another group holds: the
#              close box clicked behind "Выбранное имя зарезервировано..."
#              0.5 s after it appeared, Return: the end (the failure was seen)
#   duplicate  РЭС-10's marking changed to "РЭС-12": the close box behind
#              "Совпадение найдено" 0.5 s after it appeared, Return: the end
#   save-nodb  "Путь к БД" set to an empty folder, "Сохранить настройки",
#              the close box 0.2 s later: the start-up check's "Отсутствует
#              файл базы данных!!!" comes after it; after its ОК the program
#              stays; a second close ends it
#   minimized  the database locked, "Обнулить кол-во" on РЭС-10, the main
#              window minimized 0.3 s later (xdotool windowminimize), and 6 s
#              later closed from outside the window (wmctrl -c, as a taskbar
#              closes it): the failure's text was never on the screen, so the
#              program stays, its window back on the screen with "Ошибка ..."
#              on its status line, РЭС-10 keeps its 12; a second close ends it
#   minimized-untimed  the same, the close sent without a time (CurrentTime)
#   workspace  as "minimized", the main window moved to another workspace
#              (wmctrl -t 1) instead: the window system unmaps it there. The
#              program stays, but cannot bring its window from there (the
#              window manager only marks it as wanting attention): the user
#              goes to that workspace (wmctrl -s 1), and a second close ends it
#
# For save-locked, locked-untimed, the minimized cases and workspace with Orca, a try in
# which Orca said the closing text is FAILED: a close the failure stops is
# never told to come.
# The 25-day cases run Xvfb under faketime (Debian's faketime), its clock
# moved on through a file; the program's own clocks are not moved.
#
# A try whose outcome differs is FAILED; its screenshot, the program's output
# and (with gdb) its threads' stacks are kept in the run folder.
#
#   usage: close-check.sh BUILD_DIR [N]   (N tries per case, default 3)
#   CASES="edit locked"  only these cases (default: all)
#   A11Y=1   the accessibility bus on, with Orca listening (its speech and
#            braille off), so that Qt's bridge holds each key until the bus
#            answers; for "startup" also a reader that reads the status line
#            over the bus every 50 ms, from which that close is timed
#            (without it, from the window's mapping: the status is due 1 s
#            after it). Orca refuses to start while another Orca of the same
#            user runs: run as another user then.
#            Without A11Y the bus is off while the events are handled; it is
#            started only to read a status line afterwards (case "locked").
#   WM=1     case "startup": the close through openbox (wmctrl -c); the
#            other cases always run openbox, which gives a clicked window the
#            keyboard and turns Alt+F4 into the close
#   LOAD=n   n busy workers beside it (stress-ng, else shell loops)
#
# Everything runs on an X display of its own (Xvfb picks a free one), on a
# private session bus, and the program is found by its process id, never by
# its title alone: another session's Xvfb on a fixed display number would
# otherwise take the program, its closes and its boxes, and a window of
# another instance would be taken for this one's.
# Needs Debian's xvfb, xdotool, openbox, wmctrl, dbus, x11-utils, imagemagick,
# sqlite3, python3-xlib, faketime; with A11Y at-spi2-core, python3-gi,
# gir1.2-atspi-2.0 and orca.
set -e
BUILD=${1:?usage: close-check.sh BUILD_DIR [N]}
BUILD=$(cd "$BUILD" && pwd)
N=${2:-3}
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
export CASES=${CASES:-startup edit edit-alt rename remove locked locked-late busy busy-cancel refused save-locked idle-alt refused-25d answered-25d locked-untimed taken-name duplicate save-nodb minimized minimized-untimed workspace}

if [ -z "$CLOSE_CHECK_BUS" ]; then
    # The private session bus lives as long as the check.
    exec env CLOSE_CHECK_BUS=1 dbus-run-session -- "$0" "$@"
fi

RUN=$(mktemp -d /tmp/close-check.XXXXXX)
APP="$RUN/Мастерская Петрова/папка программы"
mkdir -p "$APP" "$RUN/копии базы"
cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$APP/"
cp "$BUILD/Korvane.mdb" "$RUN/Korvane.pristine.mdb"
sqlite3 "$RUN/Korvane.pristine.mdb" <<'SQL'
INSERT INTO GS VALUES (2, 'Реле', 'Others', 'U;В', 'I;А', '-', '-', '-', '-', '-', '-', '-', '-');
INSERT INTO GS VALUES (3, 'Пустая', 'Others', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-');
INSERT INTO Others VALUES (2, 'РЭС-10', 'Реле', 12, 'комм', 12, 1, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Others VALUES (3, 'РЭС-12', 'Реле', 12, 'комм', 24, 1, 0, 0, 0, 0, 0, 0, 0, 0);
SQL

. "$HERE/display.sh"
case "$CASES" in *25d*) export X_CLOCK_FILE="$RUN/x-clock" ;; esac
start_display
echo "display $DISPLAY, run folder $RUN, bus $([ -n "$A11Y" ] && echo on || echo off), cases: $CASES"

# Qt's bridge comes on as soon as it finds the accessibility bus (with the bus
# off, only for a reading after a try).
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
if [ -n "$WM" ] || [ "$CASES" != startup ]; then openbox >"$RUN/openbox.log" 2>&1 & PIDS+=($!); sleep 1; fi
if [ -n "$A11Y" ]; then
    start_accessibility_bus
    if [ "$CASES" != startup ]; then
        start_orca
        wait_for_reader || { echo "Orca did not start: $(cat "$RUN/orca.log")" >&2; exit 1; }
    fi
fi
if [ "${LOAD:-0}" -gt 0 ]; then
    if command -v stress-ng >/dev/null; then
        stress-ng --cpu "$LOAD" --timeout 3600 >/dev/null 2>&1 & PIDS+=($!)
    else
        for i in $(seq 1 "$LOAD"); do (exec timeout 3600 sh -c 'while :; do :; done') & PIDS+=($!); done
    fi
fi

$PY "$HERE/close-check.py" "$APP" "$N" "$RUN"
