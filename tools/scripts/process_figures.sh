# Sourced by the flood and week-old runs: a process's figures read from /proc,
# and the figures of gui-stall-probe's lines ("<second> <longest wait ms>
# <answers>", one a second).

rss_kb_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# User and system time of a process so far, in clock ticks.
cpu_ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# cpu_percent <ticks before> <ticks after> <seconds between>: % of one core.
cpu_percent() {
    awk -v a="$1" -v b="$2" -v s="$3" -v hz="$(getconf CLK_TCK)" \
        'BEGIN {printf "%.1f", 100 * (b - a) / hz / s}'
}

# worst_wait <probe file> <first second> <last second>: the longest wait, ms.
worst_wait() {
    awk -v from="$2" -v to="$3" '$1 >= from && $1 <= to && $2 > m {m = $2} END {printf "%.0f", m}' "$1"
}

# median_wait <probe file> <first second> <last second>: the median of the
# seconds' longest waits, ms.
median_wait() {
    awk -v from="$2" -v to="$3" '$1 >= from && $1 <= to {print $2}' "$1" | sort -n |
        awk '{w[NR] = $1} END {if (NR == 0) print "-"; else printf "%.0f", (NR % 2) ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2}'
}

# over_wait <probe file> <first second> <last second> <ms>: seconds with a longer wait.
over_wait() {
    awk -v from="$2" -v to="$3" -v limit="$4" '$1 >= from && $1 <= to && $2 > limit {n++} END {print n + 0}' "$1"
}

# connection_of <pid> <port>: the local address of the process's established
# connection to 127.0.0.1:<port>; the same one at the start and the end of a
# run means the connection stayed up.
connection_of() {
    ss -Htnp state established "( dport = :$2 )" 2>/dev/null | grep "pid=$1," | awk '{print $3}' | head -n 1
}
