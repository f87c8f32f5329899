#!/bin/bash
# flood.sh <minutes> <monitor> <simulator> <stall probe> <port> <bytes per token>
# Both monitors built for ws://127.0.0.1:<port>. The production monitor,
# shown at 1920x1080 in a private X server, against the simulator at 200
# times the busiest rate: 500 new tokens and 2,000 full-record updates a
# second on average, bursts above that. Prints per minute the longest and the
# median second's wait, the monitor's CPU and resident memory, and keeps every
# second's wait in a file. Fails on a second with a wait over 250 ms, memory
# over its budget (the process at start plus <bytes per token>, make bench's
# figure, times the pool's ceiling, plus allowances for churn and the tokens'
# history), a token sent that the pool lacks (up to
# the ceiling), a dropped connection, a crash or an unclean end.
#
# Once the pool is at its ceiling the monitor's memory must level off: the
# slope of resident memory (least squares over the minutes' means) is
# reported over the last SLOPE_MINUTES (30) minutes at the ceiling, or over
# all of them when fewer. A long flood (LONG_FLOOD_MINUTES, 60, or more) also
# fails on a slope above SLOPE_LIMIT_MB (0.2 MB a minute) or resident memory
# above RESIDENT_FIGURE_MB (the README's figure).
#
# Waits are measured from outside: the probe sends the window the window
# manager's ping, which Qt answers from the GUI thread's event loop, one at a
# time, and reports how long each answer took. A timer inside the monitor
# would be part of what it measures. Only a window manager gets the answers,
# so the X session has none and the probe plays that part.
#
# The traced monitor pays for its trace, so it only tells the pool's size:
# it takes the same feed beside the measured one, offscreen, and its pool is
# checked against what the simulator sent.
set -u
minutes=$1 monitor=$2 simulator=$3 probe=$4 port=$5 bytes_per_token=$6

MAX_POOL_TOKENS=${MAX_POOL_TOKENS:-300000}
POOL_MARGIN=${POOL_MARGIN:-3000}  # the store trims a batch that leaves more above the ceiling (1%)
LONGEST_WAIT_MS=${LONGEST_WAIT_MS:-250}
MEDIAN_GOAL_MS=${MEDIAN_GOAL_MS:-50}  # reported beside the median second, not a failure
SLOPE_MINUTES=${SLOPE_MINUTES:-30} SLOPE_LIMIT_MB=${SLOPE_LIMIT_MB:-0.2}
LONG_FLOOD_MINUTES=${LONG_FLOOD_MINUTES:-60} RESIDENT_FIGURE_MB=${RESIDENT_FIGURE_MB:-660}
# At 200 times the rate: 216,000 launches a day and 10 updates a second make
# 500 new tokens and 2,000 updates a second.
FLOOD_RATES=(--multiplier 200 --new-per-day 216000 --updates-per-second 10 --full-records)

work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/process_figures.sh"
cleanup() {
    [ -n "${PROBE_PID:-}" ] && kill "$PROBE_PID" 2>/dev/null
    [ -n "${TWIN_PID:-}" ] && kill "$TWIN_PID" 2>/dev/null
    x_session_cleanup
}
trap cleanup EXIT
fail() { echo "flood: FAILED: $*" >&2; exit 1; }
[[ "$bytes_per_token" =~ ^[0-9]+$ ]] || fail "no per-token cost from make bench: '$bytes_per_token'"

x_session_start bare
stat_of() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p" "$work/stats.json" 2>/dev/null; }
# The last pool size the twin traced.
twin_pool() { sed -n 's/^trace [0-9]* tables [0-9]* [0-9]* pool \([0-9]*\)$/\1/p' "$work/twin.stderr" | tail -n 1; }
"$simulator" --port "$port" "${FLOOD_RATES[@]}" --warmup-minutes 1 \
    --feed-seconds $((minutes * 60 + 15)) --stats-file "$work/stats.json" 2>"$work/simulator.log" &
SIM_PID=$!
wait_for_simulator "$work/simulator.log" "$SIM_PID" \
    || fail "the simulator did not start: $(cat "$work/simulator.log")"

# The twin subscribes first, so every new token sent reaches it.
QT_QPA_PLATFORM=offscreen "$monitor" --trace >"$work/twin.stdout" 2>"$work/twin.stderr" &
TWIN_PID=$!
for _ in $(seq 100); do
    [ "$(stat_of subscriptions)" = 1 ] && break
    sleep 0.1
done
"$monitor" >"$work/stdout" 2>"$work/stderr" &
MONITOR_PID=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$MONITOR_PID" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "the monitor's window did not appear"
start_rss=$(rss_kb_of "$MONITOR_PID")
"$probe" "$window" $((minutes * 60 + 5)) >"$work/waits" 2>"$work/probe.log" &
PROBE_PID=$!
xdotool windowsize "$window" 1920 1080 2>/dev/null
sleep 2
connection=$(connection_of "$MONITOR_PID" "$port") twin_connection=$(connection_of "$TWIN_PID" "$port")


# Beyond the pool itself: the allocator's churn at the ceiling (records freed
# and made every second) and the tokens' history at its bound.
CHURN_ALLOWANCE_MB=${CHURN_ALLOWANCE_MB:-100} HISTORY_BOUND_MB=${HISTORY_BOUND_MB:-64}
rss_budget_kb=$((start_rss + MAX_POOL_TOKENS * bytes_per_token / 1024
    + (CHURN_ALLOWANCE_MB + HISTORY_BOUND_MB) * 1024))
printf '%6s %9s %9s %7s %8s %8s %12s\n' minute worst_ms median_ms cpu_% rss_mb pool new_tokens
max_rss=0 cpu_start=$(cpu_ticks_of "$MONITOR_PID")
for minute in $(seq "$minutes"); do
    cpu_before=$(cpu_ticks_of "$MONITOR_PID")
    rss_sum=0
    for _ in $(seq 12); do
        sleep 5
        kill -0 "$MONITOR_PID" 2>/dev/null || fail "the monitor ended in minute $minute"
        rss=$(rss_kb_of "$MONITOR_PID")
        [ "$rss" -gt "$max_rss" ] && max_rss=$rss
        rss_sum=$((rss_sum + rss))
    done
    # The minute's mean resident memory, with the twin's pool at its end.
    echo "$minute $((rss_sum / 12)) $(twin_pool)" >>"$work/minutes"
    from=$(((minute - 1) * 60 + 1)) to=$((minute * 60))
    printf '%6d %9s %9s %7s %8.1f %8d %12d\n' "$minute" "$(worst_wait "$work/waits" $from $to)" \
        "$(median_wait "$work/waits" $from $to)" \
        "$(cpu_percent "$cpu_before" "$(cpu_ticks_of "$MONITOR_PID")" 60)" \
        "$(awk -v r="$rss" 'BEGIN {print r / 1024}')" "$(twin_pool)" "$(stat_of new_tokens_sent)"
done
cpu_all=$(cpu_percent "$cpu_start" "$(cpu_ticks_of "$MONITOR_PID")" $((minutes * 60)))

# The feed ends a little after the last minute, connections kept; once the
# simulator has sent nothing for 3 s and the twin has read what is on the
# wire, every token named to the twin, in a new-token batch or first in an
# update (which the store takes as the record), must be pooled, up to the
# ceiling.
last_sent=-1
while :; do
    sent=$(stat_of messages)
    [ "$sent" = "$last_sent" ] && break
    last_sent=$sent
    sleep 3
done
sleep 5
pool=$(twin_pool) sent=$(stat_of new_tokens_sent) named=$(stat_of tokens_sent)
kept=no
[ -n "$connection" ] && [ -n "$twin_connection" ] \
    && [ "$(connection_of "$MONITOR_PID" "$port")" = "$connection" ] \
    && [ "$(connection_of "$TWIN_PID" "$port")" = "$twin_connection" ] && kept=yes
expected_pool=$((named < MAX_POOL_TOKENS ? named : MAX_POOL_TOKENS))

# The slope over the last minutes at the ceiling (the twin's pool within the
# cleanup's margin of it): MB a minute, and how many minutes it covers.
at_ceiling=$(awk -v floor=$((MAX_POOL_TOKENS - POOL_MARGIN)) '$3 >= floor' "$work/minutes" 2>/dev/null \
    | tail -n "$SLOPE_MINUTES")
slope_minutes=$(printf '%s\n' "$at_ceiling" | awk 'NF {n++} END {print n + 0}')
slope=$(printf '%s\n' "$at_ceiling" | awk 'NF {n++; x += $1; y += $2 / 1024; xx += $1 * $1; xy += $1 * $2 / 1024}
    END {d = n * xx - x * x; if (n < 2 || d == 0) print "-"; else printf "%.3f", (n * xy - x * y) / d}')

longest=$(worst_wait "$work/waits" 1 $((minutes * 60)))
median=$(median_wait "$work/waits" 1 $((minutes * 60)))
over=$(awk -v limit="$LONGEST_WAIT_MS" '$2 > limit {n++} END {print n + 0}' "$work/waits")
echo "longest wait $longest ms (goal at most $LONGEST_WAIT_MS ms); seconds over it: $over"
echo "median second $median ms (goal under $MEDIAN_GOAL_MS ms)"
echo "CPU $cpu_all % of one core over $minutes min"
echo "resident at most $((max_rss / 1024)) MB (budget $((rss_budget_kb / 1024)) MB:" \
    "$((start_rss / 1024)) MB at start + $MAX_POOL_TOKENS tokens x $bytes_per_token B" \
    "+ $CHURN_ALLOWANCE_MB MB churn + $HISTORY_BOUND_MB MB history)"
if [ "$slope" = - ]; then
    echo "memory slope at the ceiling: not measured (the pool was at its ceiling $slope_minutes min)"
else
    echo "memory slope at the ceiling: $slope MB a minute over the last $slope_minutes min at it" \
        "(goal at most $SLOPE_LIMIT_MB over $SLOPE_MINUTES min; resident goal at most $RESIDENT_FIGURE_MB MB)"
fi
echo "pool $pool after $sent new tokens sent, $named tokens named (expected $expected_pool," \
    "at most $((MAX_POOL_TOKENS + POOL_MARGIN)));" \
    "each monitor kept its first connection: $kept"
echo "every second's wait: $work/waits; each minute's resident KB and pool: $work/minutes"
failures=()
[ "$over" -eq 0 ] || failures+=("$over seconds with a wait over $LONGEST_WAIT_MS ms")
[ "$max_rss" -le "$rss_budget_kb" ] || failures+=("resident memory passed its budget")
[ -s "$work/waits" ] || failures+=("the probe measured nothing: $(cat "$work/probe.log")")
[ "${pool:-0}" -ge "$expected_pool" ] || failures+=("the pool lacks tokens that were sent")
[ "${pool:-0}" -le $((MAX_POOL_TOKENS + POOL_MARGIN)) ] || failures+=("the pool passed its ceiling")
[ "${pool:-0}" -le "$named" ] || failures+=("the pool holds tokens never sent")
[ "$kept" = yes ] || failures+=("a connection was dropped")
if [ "$minutes" -ge "$LONG_FLOOD_MINUTES" ]; then
    [ "$slope" != - ] && [ "$slope_minutes" -ge "$SLOPE_MINUTES" ] \
        || failures+=("the pool was at its ceiling only $slope_minutes min of the $SLOPE_MINUTES measured")
    [ "$slope" != - ] && awk -v s="$slope" -v l="$SLOPE_LIMIT_MB" 'BEGIN {exit !(s <= l)}' \
        || failures+=("resident memory still rises at the ceiling: $slope MB a minute")
    [ "$max_rss" -le $((RESIDENT_FIGURE_MB * 1024)) ] \
        || failures+=("resident memory passed the README's $RESIDENT_FIGURE_MB MB")
fi

kill -TERM "$TWIN_PID" "$MONITOR_PID"
wait "$MONITOR_PID"
status=$?
MONITOR_PID=
wait "$TWIN_PID"
TWIN_PID=
[ "$status" = 0 ] || failures+=("exit status $status after SIGTERM")
expected=$'Close event triggered. Shutting down...\nCancelling background task...\nEvent loop closed.'
[ "$(tail -n 3 "$work/stdout")" = "$expected" ] || failures+=("unexpected last lines: $(tail -n 3 "$work/stdout")")

if [ ${#failures[@]} -gt 0 ]; then
    printf 'flood: FAILED: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "flood: passed ($minutes min, $sent tokens sent)"
