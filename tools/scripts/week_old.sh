#!/bin/bash
# week_old.sh <seconds> <monitor> <simulator> <stall probe> <port>
# Both monitors are the production build for ws://127.0.0.1:<port>; the
# second starts with the strict anti-rug rule, the filtered ranking and
# alerts on. What a pool of days costs beside a fresh one: each monitor,
# shown at 1920x1080 in a private X server with a session bus and a
# notification daemon, is fed the busiest real rate, once fresh (the usual
# snapshot of 200 live tokens) and once after 240,000 quiet tokens of the
# past week. Once the pool has been taken in and the monitor has settled,
# its CPU and its GUI waits (gui-stall-probe, as in the flood) are measured
# for <seconds>. Prints each run and the week-old pool's CPU over the fresh
# one's; fails when that passes 1.5 or a wait passes 100 ms.
set -u
seconds=$1 monitor=$2 simulator=$3 probe=$4 port=$5

WEEK_OLD_TOKENS=${WEEK_OLD_TOKENS:-240000}
CPU_RATIO_GOAL=${CPU_RATIO_GOAL:-1.5}
LONGEST_WAIT_MS=${LONGEST_WAIT_MS:-100}
SETTLED_CPU_PERCENT=${SETTLED_CPU_PERCENT:-30}  # over 2 s: the snapshot is taken in
SETTLE_LIMIT_SECONDS=${SETTLE_LIMIT_SECONDS:-300}

work=$(mktemp -d)
source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/process_figures.sh"
end_run() {
    [ -n "${PROBE_PID:-}" ] && kill "$PROBE_PID" 2>/dev/null
    [ -n "${MONITOR_PID:-}" ] && kill "$MONITOR_PID" 2>/dev/null && wait "$MONITOR_PID" 2>/dev/null
    [ -n "${SIM_PID:-}" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    PROBE_PID= MONITOR_PID= SIM_PID=
}
cleanup() {
    end_run
    [ -n "${DUNST_PID:-}" ] && kill "$DUNST_PID" 2>/dev/null
    [ -n "${BUS_PID:-}" ] && kill "$BUS_PID" 2>/dev/null
    x_session_cleanup
}
trap cleanup EXIT
fail() { echo "week-old: FAILED: $*" >&2; exit 1; }

x_session_start bare
dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>/dev/null &
BUS_PID=$!
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
mkdir -p "$work/dunst"
printf '[global]\n    timeout = 2\n' >"$work/dunst/dunstrc"
XDG_CONFIG_HOME=$work dunst >/dev/null 2>&1 &
DUNST_PID=$!

stat_of() { sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p" "$work/stats.json" 2>/dev/null; }

# run <name> <monitor> <week-old tokens>: writes "<cpu %> <longest ms> <over
# 100 ms> <median ms> <rss MB>" to $work/<name>.figures.
run() {
    local name=$1 rule=$2 old=$3
    rm -f "$work/stats.json"
    "$simulator" --port "$port" --seed 2026 --week-old-tokens "$old" \
        --stats-file "$work/stats.json" 2>"$work/$name.simulator" &
    SIM_PID=$!
    wait_for_simulator "$work/$name.simulator" "$SIM_PID" \
        || fail "the simulator did not start: $(cat "$work/$name.simulator")"
    local switches=()
    [ "$rule" = on ] && switches=(--strict-rule)
    "$monitor" "${switches[@]}" >"$work/$name.stdout" 2>"$work/$name.stderr" &
    MONITOR_PID=$!
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$MONITOR_PID" 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "$name: the monitor's window did not appear"
    "$probe" "$window" $((SETTLE_LIMIT_SECONDS + seconds + 30)) >"$work/$name.waits" 2>"$work/$name.probe" &
    PROBE_PID=$!
    xdotool windowsize "$window" 1920 1080 2>/dev/null
    local started=$SECONDS
    # Settled: the snapshot is sent and a 2-second stretch stays under the CPU mark.
    while :; do
        [ $((SECONDS - started)) -le "$SETTLE_LIMIT_SECONDS" ] || fail "$name: did not settle"
        kill -0 "$MONITOR_PID" 2>/dev/null || fail "$name: the monitor ended"
        local before after
        before=$(cpu_ticks_of "$MONITOR_PID")
        sleep 2
        after=$(cpu_ticks_of "$MONITOR_PID")
        local sent
        sent=$(stat_of tokens_sent)
        [ "${sent:-0}" -ge "$old" ] && [ $((SECONDS - started)) -ge 10 ] \
            && awk -v c="$(cpu_percent "$before" "$after" 2)" -v m="$SETTLED_CPU_PERCENT" \
                'BEGIN {exit !(c < m)}' && break
    done
    local first=$(($(tail -n 1 "$work/$name.waits" | awk '{print $1}') + 1))
    local connection
    connection=$(connection_of "$MONITOR_PID" "$port")
    local cpu_before
    cpu_before=$(cpu_ticks_of "$MONITOR_PID")
    sleep "$seconds"
    kill -0 "$MONITOR_PID" 2>/dev/null || fail "$name: the monitor ended"
    local cpu rss last
    cpu=$(cpu_percent "$cpu_before" "$(cpu_ticks_of "$MONITOR_PID")" "$seconds")
    rss=$(($(rss_kb_of "$MONITOR_PID") / 1024))
    last=$((first + seconds - 1))
    [ -n "$connection" ] && [ "$(connection_of "$MONITOR_PID" "$port")" = "$connection" ] \
        || fail "$name: the connection was dropped"
    echo "$cpu $(worst_wait "$work/$name.waits" $first $last)" \
        "$(over_wait "$work/$name.waits" $first $last "$LONGEST_WAIT_MS")" \
        "$(median_wait "$work/$name.waits" $first $last) $rss" >"$work/$name.figures"
    end_run
}

printf '%-24s %7s %9s %11s %10s %7s\n' run cpu_% worst_ms over_100ms median_ms rss_mb
declare -A figures
for rule in off on; do
    for pool in fresh week-old; do
        old=0
        [ "$pool" = week-old ] && old=$WEEK_OLD_TOKENS
        run "$pool-rule-$rule" "$rule" "$old"
        figures[$pool-$rule]=$(cat "$work/$pool-rule-$rule.figures")
        printf '%-24s %7s %9s %11s %10s %7s\n' "$pool pool, rule $rule" ${figures[$pool-$rule]}
    done
done

failures=()
for rule in off on; do
    read -r fresh_cpu _ <<<"${figures[fresh-$rule]}"
    read -r old_cpu old_worst _ <<<"${figures[week-old-$rule]}"
    ratio=$(awk -v a="$old_cpu" -v b="$fresh_cpu" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')
    echo "rule $rule: week-old pool $old_cpu % / fresh pool $fresh_cpu % = ${ratio}x CPU" \
        "(goal at most ${CPU_RATIO_GOAL}x); longest wait $old_worst ms (goal at most $LONGEST_WAIT_MS ms)"
    awk -v r="$ratio" -v g="$CPU_RATIO_GOAL" 'BEGIN {exit !(r <= g)}' \
        || failures+=("rule $rule: ${ratio}x the fresh pool's CPU")
    [ "$old_worst" -le "$LONGEST_WAIT_MS" ] || failures+=("rule $rule: a wait of $old_worst ms")
done
for pool in fresh week-old; do
    for rule in off on; do
        read -r _ worst _ <<<"${figures[$pool-$rule]}"
        [ "$pool" = fresh ] && [ "$worst" -gt "$LONGEST_WAIT_MS" ] \
            && echo "note: the fresh pool with the rule $rule waited $worst ms too"
    done
done
if [ ${#failures[@]} -gt 0 ]; then
    printf 'week-old: goal missed: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "week-old: goals met ($seconds s a run)"
rm -rf "$work"
