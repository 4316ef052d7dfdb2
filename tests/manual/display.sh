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
start_display() {
    Xvfb -displayfd 3 -screen 0 "${SCREEN:-1280x800x24}" 3>"$RUN/display" >"$RUN/xvfb.log" 2>&1 & PIDS+=($!)
    for i in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
    [ -s "$RUN/display" ] || { echo "Xvfb did not start: $(cat "$RUN/xvfb.log")" >&2; exit 1; }
    export DISPLAY=:$(tr -d '[:space:]' <"$RUN/display")
}
