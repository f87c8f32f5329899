#!/bin/bash
# board_screenshot.sh <png> <monitor built for ws://127.0.0.1:<port>> <simulator> <port>
# The README picture of the lifecycle board: the monitor in a private X server
# against a busy simulated market; the ranking header's menu opens
# 代币阶段看板, and the board is taken once its columns have filled. The click
# assumes the maximised window on the 1920x1080 screen set up here (the
# ranking's header lies at y 97).
set -eu
out=$1 monitor=$2 simulator=$3 port=$4
BOARD_SECONDS=${BOARD_SECONDS:-20}

source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

x_session_start
start_picture_market "$simulator" "$port" "$monitor" || exit 1
timeout 30 xdotool search --sync --onlyvisible --name 'Korvanebsc' >/dev/null
sleep 3
xdotool mousemove 1400 97 click 3
sleep 0.7
# The menu's eighth entry; the keyboard skips its separators.
xdotool key Down Down Down Down Down Down Down Down Return
board=$(wait_for_window '代币阶段看板')
# Out of the way of the columns, which hold still under the pointer.
xdotool mousemove 5 1075
sleep "$BOARD_SECONDS"
take_picture "$board" "$out"
