# Sourced by the manual checks here. The processes they start are kept in
# PIDS and ended, last first, when the check ends; start_display gives the
# check an X display of its own (of SCREEN, 1280x800x24 unless set) and
# exports DISPLAY.
PIDS=()
stop() { for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done; }
trap stop EXIT

# A display no other X server holds (another session's Xvfb on a fixed number
# would take the program's windows, keys and clicks): Xvfb writes the number
# it took into $RUN/display.
# With X_CLOCK_FILE set, Xvfb alone runs under faketime, its clock the offset
# that file holds ("+0d", "+25d"), read again once a second: a check moves
# the X server's clock on while the program's own clocks go on as they were.
start_display() {
    local clock=()
    if [ -n "$X_CLOCK_FILE" ]; then
        local lib
        lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
        [ -n "$lib" ] || { echo "faketime is not installed" >&2; exit 1; }
        [ -s "$X_CLOCK_FILE" ] || echo '+0d' >"$X_CLOCK_FILE"
        clock=(env LD_PRELOAD="$lib" FAKETIME_TIMESTAMP_FILE="$X_CLOCK_FILE" FAKETIME_CACHE_DURATION=1)
    fi
    "${clock[@]}" Xvfb -displayfd 3 -screen 0 "${SCREEN:-1280x800x24}" 3>"$RUN/display" >"$RUN/xvfb.log" 2>&1 & PIDS+=($!)
    for i in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
    [ -s "$RUN/display" ] || { echo "Xvfb did not start: $(cat "$RUN/xvfb.log")" >&2; exit 1; }
    export DISPLAY=:$(tr -d '[:space:]' <"$RUN/display")
}

# The program from BUILD in a folder of $RUN named in Cyrillic with blanks
# (APP), with BUP=0 and IND=0 so that a close ends at once, and beside it
# $RUN/Korvane.pristine.mdb holding three Others parts of the group "Реле":
# РЭС-10, РЭС-12 and РЭС-15, 12 in stock each.
make_others_app() {
    APP="$RUN/Мастерская Петрова/папка программы"
    mkdir -p "$APP" "$RUN/копии базы"
    cp "$BUILD/velmora" "$BUILD/Korvane.mdb" "$BUILD"/libvelmora_like.so "$APP/"
    printf '[Main]\r\nBase_Path=%s/\r\nBackup_Path=%s/копии базы/\r\nBUP=0\r\nIND=0\r\n' "$APP" "$RUN" >"$APP/Settings.ini"
    cp "$BUILD/Korvane.mdb" "$RUN/Korvane.pristine.mdb"
    sqlite3 "$RUN/Korvane.pristine.mdb" <<'SQL'
INSERT INTO GS VALUES (2, 'Реле', 'Others', 'U;В', 'I;А', '-', '-', '-', '-', '-', '-', '-', '-');
INSERT INTO Others VALUES (2, 'РЭС-10', 'Реле', 12, 'комм', 12, 1, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Others VALUES (3, 'РЭС-12', 'Реле', 12, 'комм', 24, 1, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Others VALUES (4, 'РЭС-15', 'Реле', 12, 'комм «мини»', 27, 1, 0, 0, 0, 0, 0, 0, 0, 0);
SQL
}

# The accessibility bus and its registry, started on the session bus; BUS
# holds the bus's address.
start_accessibility_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$RUN/atspi.log" 2>&1 & PIDS+=($!)
    sleep 1
    /usr/libexec/at-spi2-registryd >"$RUN/registryd.log" 2>&1 & PIDS+=($!)
    sleep 1
    BUS=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
          sed -n 's/^ *string "\(.*\)"$/\1/p')
}

# Orca with its speech and braille off (with no sound device speech-dispatcher
# can stall it; with no braille display it stops reading events after its
# first attempt to reach one), every utterance written to $RUN/orca-debug.out.
# Not --replace: that kills every Orca of the user, whatever session it serves;
# Orca refuses to start while another of the same user runs.
start_orca() {
    mkdir -p "$RUN/orca-prefs"
    /usr/bin/python3 - "$RUN/orca-prefs/user-settings.conf" <<'PY'
import json, sys
off = {'enableSpeech': False, 'enableBraille': False}
json.dump({'general': dict(off), 'profiles': {'default': dict(off, profile=['Default', 'default'])},
           'pronunciations': {}, 'keybindings': {}}, open(sys.argv[1], 'w'))
PY
    orca -u "$RUN/orca-prefs" --debug-file="$RUN/orca-debug.out" >"$RUN/orca.log" 2>&1 & PIDS+=($!)
}

# Waits until the screen reader started last has registered for events on
# $BUS; fails when it no longer runs.
wait_for_reader() {
    for i in $(seq 100); do
        dbus-send --bus="$BUS" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
                  org.a11y.atspi.Registry.GetRegisteredEvents 2>/dev/null | grep -q 'struct {' && break
        sleep 0.2
    done
    sleep 3
    kill -0 "${PIDS[-1]}" 2>/dev/null
}
