#!/bin/bash
# laptop_screenshots.sh <window png> <board png> <monitor built for ws://127.0.0.1:<port>> <simulator> <port>
# The README pictures on a 1280x720 laptop screen: the maximised window with
# the columns a laptop trader hides (kept settings in a private config
# folder), then the lifecycle board opened from the ranking header's menu,
# one column at a time. The click assumes the window's layout on this screen
# (the ranking's header lies at y 97).
set -eu
window_out=$1 board_out=$2 monitor=$3 simulator=$4 port=$5
BOARD_SECONDS=${BOARD_SECONDS:-20}
export X_SCREEN=1280x720x24

source "$(dirname "$0")/x_session.sh"
config=$(mktemp -d)
trap 'x_session_cleanup; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
mkdir -p "$config/token-monitor"
cat >"$config/token-monitor/token-monitor.conf" <<'CONF'
[texts]
ranking_columns="总卖出=0;社媒=0;总买入=0;Top10持仓=0;进度=0"
new_token_columns="创建时间=0"
CONF

x_session_start
start_picture_market "$simulator" "$port" "$monitor" || exit 1
window=$(wait_for_window 'Korvanebsc')
sleep 8
take_picture "$window" "$window_out"
xdotool mousemove 1000 97 click 3
sleep 0.7
# The menu's seventh entry; the keyboard skips its separators.
xdotool key Down Down Down Down Down Down Down Return
board=$(wait_for_window '代币阶段看板')
# Out of the way of the columns, which hold still under the pointer.
xdotool mousemove 5 715
sleep "$BOARD_SECONDS"
take_picture "$board" "$board_out"
