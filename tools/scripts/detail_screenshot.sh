#!/bin/bash
# detail_screenshot.sh <png> <monitor built for ws://127.0.0.1:<port>> <simulator> <port>
# The README picture of a token's detail window: the monitor in a private X
# server against a busy simulated market; the first ranking row's context
# menu opens 查看详情, and the window is taken once its charts have filled a
# little. The click assumes the maximised window on the 1920x1080 screen
# set up here (the ranking's first row lies just below its header at y 97).
set -eu
out=$1 monitor=$2 simulator=$3 port=$4
CHART_SECONDS=${CHART_SECONDS:-40}

source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

x_session_start
start_picture_market "$simulator" "$port" "$monitor" || exit 1
timeout 30 xdotool search --sync --onlyvisible --name 'Korvanebsc' >/dev/null
# The ranked rows are tracked from their first refresh: let the best ones settle.
sleep 5
xdotool mousemove 1400 122 click 3
sleep 0.7
xdotool key Down Return
detail=$(wait_for_window '代币详情')
sleep "$CHART_SECONDS"
take_picture "$detail" "$out"
