# Sourced by the manual checks here. The processes they start are kept in
# PIDS and ended, last first, when the check ends; start_display gives the
# check an X display of its own and exports DISPLAY.
PIDS=()
stop() { for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done; }
trap stop EXIT

# A display no other X server holds (another session's Xvfb on a fixed number
# would take the program's windows, keys and clicks): Xvfb writes the number
# it took into $RUN/display.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$RUN/display" >"$RUN/xvfb.log" 2>&1 & PIDS+=($!)
    for i in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
    [ -s "$RUN/display" ] || { echo "Xvfb did not start: $(cat "$RUN/xvfb.log")" >&2; exit 1; }
    export DISPLAY=:$(tr -d '[:space:]' <"$RUN/display")
}

# The accessibility bus and its registry on the session bus the check runs
# on (a private one: dbus-run-session), with Qt's bridge always on.
start_accessibility_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$RUN/atspi.log" 2>&1 & PIDS+=($!)
    sleep 1
    /usr/libexec/at-spi2-registryd >"$RUN/registryd.log" 2>&1 & PIDS+=($!)
    sleep 1
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Orca listening on that bus, its speech and braille off (with no sound
# device speech-dispatcher can stall it, with no braille display it stops
# reading events), its debug output in $RUN; ready once it has registered
# for events. Not --replace: that ends every Orca of the user, found by name.
start_orca() {
    mkdir -p "$RUN/orca-prefs"
    /usr/bin/python3 - "$RUN/orca-prefs/user-settings.conf" <<'PY'
import json, sys
off = {'enableSpeech': False, 'enableBraille': False}
json.dump({'general': dict(off), 'profiles': {'default': dict(off, profile=['Default', 'default'])},
           'pronunciations': {}, 'keybindings': {}}, open(sys.argv[1], 'w'))
PY
    orca -u "$RUN/orca-prefs" --debug-file="$RUN/orca-debug.out" >"$RUN/orca.log" 2>&1 & PIDS+=($!)
    local bus
    bus=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
          sed -n 's/^ *string "\(.*\)"$/\1/p')
    for i in $(seq 100); do
        dbus-send --bus="$bus" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
                  org.a11y.atspi.Registry.GetRegisteredEvents 2>/dev/null | grep -q 'struct {' && break
        sleep 0.2
    done
    sleep 3
    kill -0 "${PIDS[-1]}" 2>/dev/null || { echo "Orca did not start: $(cat "$RUN/orca.log")" >&2; exit 1; }
}
