#!/bin/bash
# soak.sh <minutes> <monitor binary built for ws://127.0.0.1:<port>> <simulator> <port>
# The monitor, shown in a private X server, against the simulator at ten times
# the busiest rate with a fault every few seconds. Prints per minute resident
# memory, pool size (distinct tokens the simulator sent), reconnects and CPU
# seconds; fails on a crash, a missed reconnect, memory that grows faster than
# the pool explains, or an unclean end.
set -u
minutes=$1 monitor=$2 simulator=$3 port=$4

# A pool token costs the monitor a few KB (its record of ~50 keys, indexes);
# beyond that budget, growth is a leak. The slack covers caches and the heap.
BYTES_PER_TOKEN=${BYTES_PER_TOKEN:-24576}
SLACK_KB=${SLACK_KB:-65536}
LONGEST_RECONNECT_MS=60000  # an unanswered ping takes up to 40 s to notice, then 5 s pause

work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
trap x_session_cleanup EXIT
fail() { echo "soak: FAILED: $*" >&2; exit 1; }

x_session_start
"$simulator" --port "$port" --multiplier 10 --warmup-minutes 5 --faults all --fault-loop \
    --fault-every 5 --stats-file "$work/stats.json" 2>"$work/simulator.log" &
SIM_PID=$!
wait_for_simulator "$work/simulator.log" "$SIM_PID" \
    || fail "the simulator did not start: $(cat "$work/simulator.log")"

"$monitor" >"$work/stdout" 2>"$work/stderr" &
MONITOR_PID=$!
ticks=$(getconf CLK_TCK)

stat_of() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p" "$work/stats.json"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$MONITOR_PID/status"; }
cpu_s() { awk -v t="$ticks" '{printf "%.1f", ($14 + $15) / t}' "/proc/$MONITOR_PID/stat"; }

printf '%6s %10s %8s %10s %10s %8s\n' minute rss_mb pool reconnects faults cpu_s
first_rss=0 first_pool=0
for minute in $(seq "$minutes"); do
    sleep 60
    kill -0 "$MONITOR_PID" 2>/dev/null || fail "the monitor ended in minute $minute"
    rss=$(rss_kb) pool=$(stat_of tokens_sent) subs=$(stat_of subscriptions)
    printf '%6d %10.1f %8d %10d %10d %8s\n' "$minute" "$(awk -v r="$rss" 'BEGIN {print r / 1024}')" "$pool" \
        "$((subs - 1))" "$(stat_of faults)" "$(cpu_s)"
    if [ "$minute" = 1 ]; then first_rss=$rss first_pool=$pool; fi
done

subs=$(stat_of subscriptions) ending=$(stat_of connection_faults)
longest=$(stat_of longest_reconnect_ms)
# The last fault may still be waiting for its reconnect.
[ $((subs - 1)) -ge $((ending - 1)) ] || fail "$ending connections ended by faults, only $((subs - 1)) reconnects"
[ "$longest" -le "$LONGEST_RECONNECT_MS" ] || fail "a reconnect took $longest ms"
if [ "$minutes" -gt 1 ]; then
    grown=$((rss - first_rss)) explained=$(((pool - first_pool) * BYTES_PER_TOKEN / 1024 + SLACK_KB))
    echo "resident memory grew $((grown / 1024)) MB after minute 1; the pool explains up to $((explained / 1024)) MB"
    [ "$grown" -le "$explained" ] || fail "resident memory grows faster than the pool explains"
fi

kill -TERM "$MONITOR_PID"
wait "$MONITOR_PID"
status=$?
MONITOR_PID=
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
expected=$'Close event triggered. Shutting down...\nCancelling background task...\nEvent loop closed.'
[ "$(tail -n 3 "$work/stdout")" = "$expected" ] || fail "unexpected last lines: $(tail -n 3 "$work/stdout")"
echo "soak: passed ($minutes min, $(stat_of faults) faults, $((subs - 1)) reconnects, longest $longest ms," \
    "$(grep -c '^Caught exception' "$work/stdout") bad records reported)"
rm -rf "$work"
