# Sourced by the soak, flood and screenshot scripts: a private X server (Xvfb)
# with a window manager (openbox), so the monitor is shown and painted like on
# a desktop; `x_session_start bare` leaves the manager out. X_SCREEN sets the
# screen (1920x1080x24 unless told).
# Sets DISPLAY; x_session_stop ends both. x_session_cleanup also ends the
# monitor and the simulator (MONITOR_PID, SIM_PID) started in the session.

x_session_start() {
    local fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${X_SCREEN:-1920x1080x24}" -nolisten tcp 3>"$fd_file" 2>/dev/null &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$fd_file")"
    rm -f "$fd_file"
    export DISPLAY
    if [ "${1:-}" != bare ]; then
        openbox >/dev/null 2>&1 &
        OPENBOX_PID=$!
    fi
    sleep 1
}

x_session_stop() {
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    return 0
}

x_session_cleanup() {
    [ -n "${MONITOR_PID:-}" ] && kill "$MONITOR_PID" 2>/dev/null
    [ -n "${SIM_PID:-}" ] && kill "$SIM_PID" 2>/dev/null
    x_session_stop
}

# wait_for_simulator <its stderr file> <its pid>: until it serves (its warm-up
# takes a few seconds at high rates).
wait_for_simulator() {
    for _ in $(seq 600); do
        grep -q serving "$1" 2>/dev/null && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# start_picture_market <simulator> <port> <monitor>: the busy simulated market
# the README pictures are taken against (the same seed each time), and the
# monitor dialling it; sets SIM_PID and MONITOR_PID.
start_picture_market() {
    local notes
    notes=$(mktemp)
    "$1" --port "$2" --seed 2026 --multiplier 10 --warmup-minutes 10 --snapshot 400 2>"$notes" &
    SIM_PID=$!
    wait_for_simulator "$notes" "$SIM_PID" || { cat "$notes" >&2; rm -f "$notes"; return 1; }
    rm -f "$notes"
    "$3" >/dev/null 2>&1 &
    MONITOR_PID=$!
}

# wait_for_window <title>: prints the id of the shown window with that title,
# asking again for 20 s; a window that goes while xdotool walks the tree (a
# menu closing) makes one search fail.
wait_for_window() {
    local id
    for _ in $(seq 40); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.5
    done
    echo "window '$1' did not open" >&2
    return 1
}

# take_picture <window id> <png>: the window as the screen shows it.
take_picture() {
    mkdir -p "$(dirname "$2")"
    import -window "$1" "$2"
    echo "screenshot: $2 ($(identify -format '%wx%h' "$2"))" >&2
}
