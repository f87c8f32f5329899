#!/bin/bash
# record_screenshots.sh <docs dir> <monitor built for ws://127.0.0.1:<port>> <simulator> <port>
# The README pictures of 提醒记录 and 自选: the monitor in a private X server
# against a busy simulated market; the ranking header's menu switches 提醒
# on, three ranked rows are added to the watchlist through their menus, and
# each window is taken once alerts have filled the record. The clicks assume
# the maximised window on the 1920x1080 screen set up here (the ranking's
# header lies at y 97).
set -eu
docs=$1 monitor=$2 simulator=$3 port=$4
RECORD_SECONDS=${RECORD_SECONDS:-45}

source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT

x_session_start
start_picture_market "$simulator" "$port" "$monitor" || exit 1
timeout 30 xdotool search --sync --onlyvisible --name 'Korvanebsc' >/dev/null
sleep 3
header_menu() { xdotool mousemove 1400 97 click 3; sleep 0.7; }
# 提醒, the menu's third entry; the keyboard skips its separators.
header_menu
xdotool key Down Down Down Return
# 加入自选, the sixth entry of a row's menu, for three ranked rows.
for y in 125 185 245; do
    xdotool mousemove 1300 "$y" click 3
    sleep 0.7
    xdotool key Down Down Down Down Down Down Return
    sleep 0.5
done
xdotool mousemove 5 1075
sleep "$RECORD_SECONDS"
# 自选, the eleventh entry.
header_menu
xdotool key Down Down Down Down Down Down Down Down Down Down Down Return
watchlist=$(wait_for_window '自选')
sleep 2
take_picture "$watchlist" "$docs/watchlist.png"
# 提醒记录, the tenth.
header_menu
xdotool key Down Down Down Down Down Down Down Down Down Down Return
record=$(wait_for_window '提醒记录')
sleep 2
take_picture "$record" "$docs/alert_record.png"
