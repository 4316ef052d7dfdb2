#!/bin/bash
# Manual check (not part of CI): does the window system's close, sent in the
# first seconds after start, bring the backup question? Starts Xvfb (and
# openbox with WM=1), runs the program N times from a copied folder with BUP=1
# and a database, and each time sends WM_DELETE_WINDOW as the window system
# does (straight to the window, or through openbox with wmctrl -c) at a random
# moment 0 to 1.4 s after the status "БД успешно подключена" is due (1 s after
# the window is mapped), then waits up to 14 s for a shown "Копия БД" window.
# LOAD=n runs n busy loops beside it. Prints each try and the count lost.
# Needs Debian's xvfb, openbox, wmctrl and python3-xlib.
#   usage: close-check.sh BUILD_DIR [N]
set -e
BUILD=${1:?usage: close-check.sh BUILD_DIR [N]}
N=${2:-12}
RUN=$(mktemp -d /tmp/close-check.XXXXXX)
APP="$RUN/папка программы"
mkdir -p "$APP" "$RUN/копии"
cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$APP/"
printf '[Main]\r\nBase_Path=%s/\r\nBackup_Path=%s/копии/\r\nBUP=1\r\nIND=0\r\n' "$APP" "$RUN" >"$APP/Settings.ini"

export DISPLAY=${CLOSE_DISPLAY:-:58}
Xvfb "$DISPLAY" -screen 0 1280x800x24 >"$RUN/xvfb.log" 2>&1 & echo $! >"$RUN/pids"
sleep 1
[ -z "$WM" ] || { openbox >"$RUN/openbox.log" 2>&1 & echo $! >>"$RUN/pids"; sleep 1; }
for i in $(seq 1 "${LOAD:-0}"); do (exec timeout 3600 sh -c 'while :; do :; done') & echo $! >>"$RUN/pids"; done

/usr/bin/python3 - "$APP" "$N" "${WM:+wmctrl}" <<'PY'
import random, subprocess, sys, time
from Xlib import X, display, protocol
app, tries, via_wm = sys.argv[1], int(sys.argv[2]), sys.argv[3] == 'wmctrl'
d = display.Display()
NAME, UTF8 = d.intern_atom('_NET_WM_NAME'), d.intern_atom('UTF8_STRING')
PROTOCOLS, DELETE = d.intern_atom('WM_PROTOCOLS'), d.intern_atom('WM_DELETE_WINDOW')

def shown(title, w=None):
    w = w or d.screen().root
    try:
        n = w.get_full_property(NAME, UTF8)
        if n and n.value.decode() == title and w.get_attributes().map_state == X.IsViewable:
            return w
        for c in w.query_tree().children:
            found = shown(title, c)
            if found:
                return found
    except Exception:
        pass
    return None

def wait_for(title, seconds):
    end = time.time() + seconds
    while time.time() < end:
        w = shown(title)
        if w:
            return w
        time.sleep(0.05)
    return None

lost = 0
for i in range(tries):
    p = subprocess.Popen(['./velmora'], cwd=app, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_for('Вельмора 1.0', 60)
    delay = random.uniform(0, 1.4)
    time.sleep(1 + delay)
    if via_wm:
        subprocess.run(['wmctrl', '-c', 'Вельмора 1.0'])
    elif window:
        window.send_event(protocol.event.ClientMessage(window=window, client_type=PROTOCOLS,
                                                       data=(32, [DELETE, X.CurrentTime, 0, 0, 0])))
        d.flush()
    asked = window is not None and wait_for('Копия БД', 14) is not None
    lost += not asked
    print(i + 1, '%.3f s after the status' % delay, 'asked' if asked else 'LOST', flush=True)
    p.kill()
    p.wait()
print('lost %d of %d' % (lost, tries))
PY
kill $(tac "$RUN/pids") 2>/dev/null
