#!/bin/bash
# Manual check with the Orca screen reader (not part of CI): starts Xvfb, a
# private session bus, the AT-SPI bus, openbox (leave out with NO_WM=1), Orca
# with its speech and braille off and every utterance written to its debug
# file, and the program from a copied folder on a database with rows. Then it
# works through the cases below with xdotool, as a blind user would, and
# prints what Orca said in each (its "SPEECH OUTPUT" lines between the case
# marks). NO_CASES=1 only starts everything (drive it yourself: DISPLAY and the
# bus are in $RUN/env.sh); so does NO_WM=1, since without a window manager a
# click gives a window no keys; KEEP=1 leaves it running after the cases.
#   grep -a "SPEECH OUTPUT" $RUN/orca-debug.out
# Needs Debian's orca, speech-dispatcher, xvfb, at-spi2-core, dbus-x11,
# xdotool and openbox. Orca's settings live in $RUN: speech is off there
# (with no sound device speech-dispatcher can stall it; the debug file records
# the speech anyway), and so is braille (with no braille display Orca stops
# reading events after its first attempt to reach one).
set -e
BUILD=${1:?usage: orca-check.sh BUILD_DIR [RUN_DIR]}
RUN=${2:-$(mktemp -d /tmp/orca-check.XXXXXX)}
mkdir -p "$RUN"; RUN=$(cd "$RUN" && pwd)
APP=$RUN/app
mkdir -p "$APP" "$RUN/orca-prefs" "$RUN/Копии БД"
cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$APP/"
PY=/usr/bin/python3

# Rows to work on: 51 resistors of one group (at IDs 3 to 53, so that the
# renumbering at exit has 51 rows to move), two resistor groups, five relays.
$PY - "$APP/Korvane.mdb" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("INSERT INTO GS VALUES (2,'Реле','Resistors','R;Ом,кОм,МОм','P;Вт','U;В','-','-','-','-','-','-','-')")
c.execute("INSERT INTO GS VALUES (3,'Постоянные','Resistors','R;Ом,кОм,МОм','P;Вт','-','-','-','-','-','-','-','-')")
c.execute("INSERT INTO GS VALUES (4,'Реле','Others','U;В','I;А','-','-','-','-','-','-','-','-')")
c.execute("INSERT INTO GS VALUES (5,'Кварцы «HC-49»','Others','f;МГц','-','-','-','-','-','-','-','-','-')")
for i in range(51):
    c.execute("INSERT INTO Resistors VALUES (?, '-', 'Реле', ?, 'комм', ?, 0.25, 5, 0,0,0,0,0,0,0)",
              (i + 3, 10 + i, (i + 1) * 1000.0))
for i in range(5):
    c.execute("INSERT INTO Others VALUES (?, ?, 'Реле', ?, 'комм', 12, 1, 0,0,0,0,0,0,0,0)",
              (i + 2, 'РЭС-%d' % i, 10 + i))
c.commit()
PY
cp "$APP/Korvane.mdb" "$RUN/Копии БД/Старая.mdb"

export DISPLAY=${ORCA_DISPLAY:-:57}
Xvfb "$DISPLAY" -screen 0 1280x800x24 >"$RUN/xvfb.log" 2>&1 & echo $! >"$RUN/pids"
sleep 1
eval "$(dbus-launch --sh-syntax)"; echo "$DBUS_SESSION_BUS_PID" >>"$RUN/pids"
echo "export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' DISPLAY=$DISPLAY" >"$RUN/env.sh"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$RUN/atspi.log" 2>&1 & echo $! >>"$RUN/pids"
sleep 1
[ -n "$NO_WM" ] || { openbox >"$RUN/openbox.log" 2>&1 & echo $! >>"$RUN/pids"; }
$PY - "$RUN/orca-prefs/user-settings.conf" <<'PY'
import json, sys
off = {'enableSpeech': False, 'enableBraille': False}
json.dump({'general': dict(off), 'profiles': {'default': dict(off, profile=['Default', 'default'])},
           'pronunciations': {}, 'keybindings': {}}, open(sys.argv[1], 'w'))
PY
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Not --replace: that kills every Orca of the user, found by name, whatever
# session it serves. Orca refuses to start while another of the same user
# runs: where others may run one, run this script as a user of its own.
orca -u "$RUN/orca-prefs" --debug-file="$RUN/orca-debug.out" >"$RUN/orca.log" 2>&1 & echo $! >>"$RUN/pids"
sleep 4
kill -0 "$(tail -1 "$RUN/pids")" 2>/dev/null || { cat "$RUN/orca.log" >&2; kill $(tac "$RUN/pids"); exit 1; }
(cd "$APP" && exec ./velmora >"$RUN/app.log" 2>&1) & echo $! >>"$RUN/pids"
sleep 4
echo "running in $RUN; stop with: kill \$(tac $RUN/pids)"
[ -z "$NO_CASES$NO_WM" ] || exit 0

# ---- driving it

# The centre of the first shown object of the program with that role and name.
where() {
    $PY - "$1" "$2" <<'PY'
import sys, pyatspi
role, name = sys.argv[1], sys.argv[2]
def walk(o, depth=0):
    try:
        if o.getRoleName() == role and o.name == name and o.getState().contains(pyatspi.STATE_SHOWING):
            e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(e.x + e.width // 2, e.y + e.height // 2)
            return True
        if depth > 14 or o.getRoleName() == 'table':
            return False
        return any(walk(c, depth + 1) for c in o)
    except Exception:
        return False
apps = [a for a in pyatspi.Registry.getDesktop(0) if a and a.name == 'velmora']
sys.exit(0 if any(walk(a) for a in apps) else 1)
PY
}
case_() { echo "$(date +%H:%M:%S.%6N) ===== $*" >>"$RUN/marks"; }
key() { xdotool key --delay 80 "$@"; sleep "${W:-1}"; }
typed() { xdotool type --delay 150 "$1"; sleep 1; }
click() { local p; p=$(where "$1" "$2") || { echo "not found: $1 $2" >&2; return 1; }; xdotool mousemove $p click 1; sleep "${W:-1}"; }

case_ "1a Выбор файла БД: a typed path and Enter (1 of 3)"
for try in 1 2 3; do
    [ $try = 1 ] || case_ "1a Выбор файла БД: a typed path and Enter ($try of 3)"
    click "page tab" "Настройки"; click "text" "Путь к БД"; key Tab
    W=2 key space; key ctrl+a; typed "$APP/Korvane.mdb"; W=3 key Return
done
case_ "1b Выберите папку для хранения копий БД: a typed path and Enter"
click "text" "Путь к резервной копии"; key Tab
W=2 key space; key ctrl+a; typed "$RUN/Копии БД/"; W=3 key Return
case_ "1c Выбор базы данных (import): a typed path and Enter; ends on БД успешно подключена"
click "page tab" "Настройки"; click "text" "Путь к резервной копии"; key Tab Tab Tab
W=2 key space; key ctrl+a; typed "$RUN/Копии БД/Старая.mdb"; W=5 key Return

case_ "2a adding form: the group list filled while it has the focus, then Down"
click "page tab" "Резисторы"; W=3 click "push button" "Положить резистор"; W=2 key Down; W=2 key Down
case_ "2b editing form: the group preset, then Shift+Tab back to it"
W=2 key Escape; W=3 click "push button" "Все резисторы"; click "table" "Резисторы"; key ctrl+Home
key Menu; key Down; key Down; W=4 key Return; key Tab; W=2 key shift+Tab
case_ "2c search by parameters: the group list filled while it has the focus, then Down"
W=2 key Escape; click "push button" "Выбрать резистор"; click "radio button" "Поиск по параметрам"
W=3 click "push button" "Найти"; W=2 key Down

case_ "4 search with results: the count found, then the list"
click "text" "Сопротивление: R"; key ctrl+a; typed "1"
click "text" "Мощность рассеивания: P, Вт"; key ctrl+a; typed "0.1"; W=5 click "push button" "Найти"

case_ "3 the same list text again: Все группы, Все резисторы"
W=3 click "push button" "Все группы"; W=3 click "push button" "Все резисторы"

case_ "7 Shift+Tab into the table: its row"
for i in 1 2 3 4 5; do W=0.8 key shift+Tab; done
sleep 1; case_ "6 the row menu dismissed with Escape"; key Menu; W=2 key Escape
case_ "6 the row menu: Обнулить кол-во"; key Down; key Menu; key Down Down Down; W=4 key Return

case_ "5 Tab into the empty symbol and unit boxes of the group creation form"
click "page tab" "Прочие"; W=2 click "push button" "Создать группу"
click "check box" "Параметр 2: включить"; key Tab; key Tab
case_ "5 Shift+Tab back into the adding form's Маркировка (after a group chosen with Down)"
W=2 key Escape; W=3 click "push button" "Положить элемент"; key Tab; key Down; key shift+Tab

case_ "9 the success box of the adding form"
typed "Новый-1"; click "text" "Параметр 1: U, В"; key ctrl+a; typed "5"
W=4 click "push button" "Добавить элемент(ы)"; W=3 key Return
case_ "11 an error box about a field (the marking emptied): the focus back on the field"
click "text" "Маркировка"; key ctrl+a BackSpace; W=3 click "push button" "Добавить элемент(ы)"; W=3 key Return

case_ "8 a take and a put dialog on one row; the put dialog closed"
W=2 key Escape; W=3 click "push button" "Все элементы"; click "table" "Прочие"; key ctrl+Home Down Up
key Menu; W=2 key Return
W=2 click "table" "Прочие"; key ctrl+Home Down Up; key Menu; key Down; W=2 key Return
key Tab Tab; W=2 key Return
echo "$(date +%H:%M:%S.%6N) ----- stacking, bottom to top: $(xprop -root _NET_CLIENT_LIST_STACKING | cut -d'#' -f2)" \
     "; main window $(xdotool search --name 'Вельмора 1.0' | head -1 | xargs printf '0x%x')" >>"$RUN/marks"
W=2 click "push button" "Отмена"

case_ "10 the exit with Индексировать таблицы on: 51 rows renumbered, then the box Завершено"
$PY - "$APP/Settings.ini" <<'PY'
import os, re, sys
path = sys.argv[1]
text = open(path, 'rb').read() if os.path.exists(path) else b'[Main]\r\n'
for key in (b'BUP=0', b'IND=1'):
    name = key.split(b'=')[0]
    if re.search(rb'(?m)^' + name + rb'=', text):
        text = re.sub(rb'(?m)^' + name + rb'=[^\r\n]*', key, text)
    else:
        text = text.replace(b'[Main]', b'[Main]\r\n' + key, 1)
open(path, 'wb').write(text)
PY
W=2 click "push button" "Отмена" || true
# The close box, as the window manager sends it; again if it was lost.
for try in 1 2 3; do
    key alt+F4
    xdotool search --name '^Индексация БД$' >/dev/null 2>&1 && break
done
for i in $(seq 120); do xdotool search --name '^Завершено$' >/dev/null 2>&1 && break; sleep 0.5; done
case_ "10 the box Завершено is there; OK after 6 s"
sleep 6; W=3 key Return

case_ "end"
# Orca reads the events a while after they came.
sleep 15
(cat "$RUN/marks"; grep -a "SPEECH OUTPUT" "$RUN/orca-debug.out" | sed 's/ - SPEECH OUTPUT: / /; s/{.established.: False[^}]*}//') |
    sort | sed -n '/===== 1a/,$p' >"$RUN/heard.txt"
# Without the keys Orca echoes as they are typed.
grep -v "^[0-9:.]* '[^']* ' *$" "$RUN/heard.txt"
[ -n "$KEEP" ] || kill $(tac "$RUN/pids") 2>/dev/null
