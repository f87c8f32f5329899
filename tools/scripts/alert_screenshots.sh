#!/bin/bash
# alert_screenshots.sh <docs dir> <monitor built for ws://127.0.0.1:<port>> <simulator> <port>
# The README pictures of the rule and its alerts, in a private X server with
# openbox, a tray (trayer), a session bus and dunst: the ranking header's
# menu, the rule dialog with the strict preset and a score bound, and the
# notification that comes once 只看符合规则的代币 and 提醒 are switched on
# through that menu. The clicks assume the 1920x1080 screen set up here.
set -eu
docs=$1 monitor=$2 simulator=$3 port=$4

source "$(dirname "$0")/x_session.sh"
work=$(mktemp -d)
cleanup() {
    for pid in ${DUNST_PID:-} ${TRAY_PID:-} ${BUS_PID:-}; do kill "$pid" 2>/dev/null || true; done
    x_session_cleanup
    rm -rf "$work"
}
trap cleanup EXIT

x_session_start
dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>/dev/null &
BUS_PID=$!
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
    --transparent false --tint 0x303030 >/dev/null 2>&1 &
TRAY_PID=$!
mkdir -p "$work/dunst"
cat >"$work/dunst/dunstrc" <<'CONF'
[global]
    font = Noto Sans CJK SC 11
    width = 520
    offset = 16x40
    timeout = 0
    frame_color = "#1DB954"
CONF
XDG_CONFIG_HOME=$work dunst >/dev/null 2>&1 &
DUNST_PID=$!

"$simulator" --port "$port" --seed 2026 --multiplier 10 --warmup-minutes 10 --snapshot 400 \
    2>"$work/simulator" &
SIM_PID=$!
wait_for_simulator "$work/simulator" "$SIM_PID" || { cat "$work/simulator" >&2; exit 1; }
# Its own config folder: the trader's kept settings neither shape the
# pictures nor are touched by them.
XDG_CONFIG_HOME=$work "$monitor" >/dev/null 2>&1 &
MONITOR_PID=$!
timeout 30 xdotool search --sync --onlyvisible --name "Korvanebsc" >/dev/null
sleep 5
mkdir -p "$docs"

# The ranking header's menu: the maximised window's header row lies at y 97.
header_menu() { xdotool mousemove 1400 97 click 3; sleep 0.7; }
header_menu
import -window root -crop 700x300+1000+40 "$docs/ranking_menu.png"

# 筛选与提醒…: the strict preset, then a score of at least 60.
xdotool key Down Return
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '筛选与提醒规则' | head -n1)
sleep 0.5
# 严格防跑路 leads the button row, 24 pixels above the dialog's bottom edge
# (counted from the bottom, rows added to the form do not move the click).
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --window "$dialog" 50 $((HEIGHT - 24)) click 1
xdotool mousemove --window "$dialog" 15 22 click 1
sleep 0.5
import -frame -window "$dialog" "$docs/rule_dialog.png"
xdotool key Return
sleep 0.5

# 只看符合规则的代币, then 提醒: the first alert comes ten seconds later.
header_menu
xdotool key Down Down Return
header_menu
xdotool key Down Down Down Return
sleep 13
import -window root -crop 1000x240+920+0 "$docs/notification.png"
echo "screenshots: $docs/ranking_menu.png $docs/rule_dialog.png $docs/notification.png" >&2
