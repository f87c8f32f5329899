#!/bin/bash
# flood.sh <minutes> <traced monitor built for ws://127.0.0.1:<port>> <simulator> <stall probe> <port>
# The monitor, shown in a private X server, against the simulator at 200
# times the busiest rate with 250,000 launches a day (about a thousand new
# tokens a second at busy times). Prints per minute the resident memory, the
# monitor's pool size (from its trace), the tokens the simulator sent and the
# longest GUI stall; fails when the pool passes its ceiling and margin, when
# resident memory passes that of a full pool plus 100 MB, on a stall over
# 250 ms, a crash or an unclean end.
#
# Stalls are measured from outside: the probe sends the window the window
# manager's ping, which Qt answers from the GUI thread's event loop, one at a
# time, and reports how long each answer took. A timer inside the monitor
# would be part of what it measures. Only a window manager gets the answers,
# so the X session has none and the probe plays that part.
set -u
minutes=$1 monitor=$2 simulator=$3 probe=$4 port=$5

MAX_POOL_TOKENS=${MAX_POOL_TOKENS:-300000}
POOL_MARGIN=${POOL_MARGIN:-3000}  # the store trims a batch that leaves more above the ceiling (1%)
# A pooled token costs about 2.6 KB resident (measured by the soak); the
# budget is the monitor's resident memory before the flood plus a full pool
# plus 100 MB.
BYTES_PER_TOKEN=${BYTES_PER_TOKEN:-2662}
LONGEST_STALL_MS=${LONGEST_STALL_MS:-250}

work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
cleanup() { [ -n "${PROBE_PID:-}" ] && kill "$PROBE_PID" 2>/dev/null; x_session_cleanup; }
trap cleanup EXIT
fail() { echo "flood: FAILED: $*" >&2; exit 1; }

x_session_start bare
"$simulator" --port "$port" --multiplier 200 --new-per-day 250000 --warmup-minutes 1 \
    --stats-file "$work/stats.json" 2>"$work/simulator.log" &
SIM_PID=$!
wait_for_simulator "$work/simulator.log" "$SIM_PID" \
    || fail "the simulator did not start: $(cat "$work/simulator.log")"

"$monitor" >"$work/stdout" 2>"$work/stderr" &
MONITOR_PID=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$MONITOR_PID" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "the monitor's window did not appear"
start_rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$MONITOR_PID/status")
"$probe" "$window" $((minutes * 60 + 5)) >"$work/stalls" 2>"$work/probe.log" &
PROBE_PID=$!

stat_of() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p" "$work/stats.json"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$MONITOR_PID/status"; }
# The last pool size the monitor traced.
pool_now() { sed -n 's/^trace [0-9]* tables [0-9]* [0-9]* pool \([0-9]*\)$/\1/p' "$work/stderr" | tail -n 1; }
# The longest wait the probe saw in the given range of seconds.
stall_in() { awk -v from="$1" -v to="$2" '$1 >= from && $1 <= to && $2 > m {m = $2} END {printf "%.0f", m}' "$work/stalls"; }

rss_budget_kb=$((start_rss + MAX_POOL_TOKENS * BYTES_PER_TOKEN / 1024 + 100 * 1024))
printf '%6s %8s %8s %9s %12s %10s\n' minute rss_mb pool pool_max tokens_sent stall_ms
max_pool=0 max_rss=0 failures=()
for minute in $(seq "$minutes"); do
    for _ in $(seq 12); do
        sleep 5
        kill -0 "$MONITOR_PID" 2>/dev/null || fail "the monitor ended in minute $minute"
        pool=$(pool_now) rss=$(rss_kb)
        [ "${pool:-0}" -gt "$max_pool" ] && max_pool=$pool
        [ "$rss" -gt "$max_rss" ] && max_rss=$rss
    done
    printf '%6d %8.1f %8d %9d %12d %10s\n' "$minute" "$(awk -v r="$rss" 'BEGIN {print r / 1024}')" \
        "${pool:-0}" "$max_pool" "$(stat_of tokens_sent)" "$(stall_in $(((minute - 1) * 60 + 1)) $((minute * 60)))"
done

longest_stall=$(stall_in 1 $((minutes * 60)))
echo "pool at most $max_pool (ceiling $MAX_POOL_TOKENS + margin $POOL_MARGIN)"
echo "resident at most $((max_rss / 1024)) MB (budget $((rss_budget_kb / 1024)) MB:" \
    "$((start_rss / 1024)) MB at start + $MAX_POOL_TOKENS tokens + 100 MB)"
echo "longest GUI stall $longest_stall ms (goal at most $LONGEST_STALL_MS ms)"
[ "$max_pool" -le $((MAX_POOL_TOKENS + POOL_MARGIN)) ] || failures+=("the pool passed its ceiling")
[ "$max_rss" -le "$rss_budget_kb" ] || failures+=("resident memory passed its budget")
[ "$longest_stall" -le "$LONGEST_STALL_MS" ] || failures+=("the GUI thread stalled $longest_stall ms")
[ -s "$work/stalls" ] || failures+=("the probe measured nothing: $(cat "$work/probe.log")")

kill -TERM "$MONITOR_PID"
wait "$MONITOR_PID"
status=$?
MONITOR_PID=
[ "$status" = 0 ] || failures+=("exit status $status after SIGTERM")
expected=$'Close event triggered. Shutting down...\nCancelling background task...\nEvent loop closed.'
[ "$(tail -n 3 "$work/stdout")" = "$expected" ] || failures+=("unexpected last lines: $(tail -n 3 "$work/stdout")")

if [ ${#failures[@]} -gt 0 ]; then
    printf 'flood: FAILED: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "flood: passed ($minutes min, $(stat_of tokens_sent) tokens sent)"
rm -rf "$work"
