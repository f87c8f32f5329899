#!/bin/bash
# screenshot.sh <png> <monitor built for ws://127.0.0.1:<port>> <simulator> <port>
# The README picture: the monitor in a private X server against a busy
# simulated market, taken once both tables are full and rows flash and light up.
set -eu
out=$1 monitor=$2 simulator=$3 port=$4
SETTLE_SECONDS=${SETTLE_SECONDS:-7}

source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

x_session_start
start_picture_market "$simulator" "$port" "$monitor" || exit 1
window=$(xdotool search --sync --onlyvisible --name 'Korvanebsc' | head -n1)
# The snapshot fills both tables; then the market moves prices and ranks.
sleep "$SETTLE_SECONDS"
take_picture "$window" "$out"
