#!/bin/bash
# Manual check with the Orca screen reader (not part of CI): starts Xvfb, a
# private session bus, the AT-SPI bus, openbox (leave out with NO_WM=1), Orca
# with speech off and every utterance written to its debug file, and the
# program from a copied folder. Drive it with xdotool (DISPLAY and the bus are
# in $RUN/env.sh) and read what Orca said with:
#   grep -a "SPEECH OUTPUT" $RUN/orca-debug.out
# Needs Debian's orca, xvfb, at-spi2-core, dbus-x11, xdotool (and openbox).
# Orca's speech is switched off in its user settings: with no sound device
# speech-dispatcher can stall it, and the debug file records the speech anyway.
set -e
BUILD=${1:?usage: orca-check.sh BUILD_DIR [RUN_DIR]}
RUN=${2:-$(mktemp -d /tmp/orca-check.XXXXXX)}
mkdir -p "$RUN/app"
cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$RUN/app/"
export DISPLAY=${ORCA_DISPLAY:-:57}
Xvfb "$DISPLAY" -screen 0 1280x800x24 >"$RUN/xvfb.log" 2>&1 & echo $! >"$RUN/pids"
sleep 1
eval "$(dbus-launch --sh-syntax)"; echo "$DBUS_SESSION_BUS_PID" >>"$RUN/pids"
echo "export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS' DISPLAY=$DISPLAY" >"$RUN/env.sh"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$RUN/atspi.log" 2>&1 & echo $! >>"$RUN/pids"
sleep 1
[ -n "$NO_WM" ] || { openbox >"$RUN/openbox.log" 2>&1 & echo $! >>"$RUN/pids"; }
python3 - <<'PY'
import json, os
p = os.path.expanduser('~/.local/share/orca/user-settings.conf')
if os.path.exists(p):
    d = json.load(open(p))
    d['general']['enableSpeech'] = False
    d['profiles']['default']['enableSpeech'] = False
    json.dump(d, open(p, 'w'), indent=1)
PY
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
orca --replace --debug-file="$RUN/orca-debug.out" >"$RUN/orca.log" 2>&1 & echo $! >>"$RUN/pids"
sleep 4
(cd "$RUN/app" && exec ./velmora >"$RUN/app.log" 2>&1) & echo $! >>"$RUN/pids"
echo "running in $RUN; stop with: kill \$(tac $RUN/pids)"
