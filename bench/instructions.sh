#!/usr/bin/env bash
# Instructions per input byte for large command lines, counted by callgrind
# over the whole process, output redirected to /dev/null.
#
#   bench/instructions.sh [PROGRAM]      (default: build/bench/kolrix)
#
# Each command line is made of arguments of 100 kB: plain text, or text dense
# with codes (one about every 8 bytes: known and unknown, foreground and
# background). Sizes of 0.5, 1 and 1.5 MB show whether the cost grows
# linearly with the text.
set -eu
program=${1:-build/bench/kolrix}
command -v valgrind >/dev/null || { echo "needs valgrind (apt-get install valgrind)"; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)"; exit 1; }

# One argument of 100 kB.
argument() {
    local unit
    case $1 in
    plain) unit='The quick brown fox jumps over the lazy dog; ' ;;
    dense) unit='ab[red]cd[bluebg]ef[RED]gh[lgreen]i[-]jk[x]lm[ybg]no[def]pq[whitebg]' ;;
    esac
    local text=$unit
    while [ "${#text}" -lt 100000 ]; do text=$text$text; done
    printf '%s' "${text:0:100000}"
}

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*refs: *//p' | tr -d ,
}

base=$(instructions "$program")
printf '%-6s %10s %14s %12s %12s %10s\n' kind bytes instructions 'per byte' 'less start' 'peak kB'
for kind in plain dense; do
    one=$(argument "$kind")
    for count in 5 10 15; do
        args=()
        for _ in $(seq "$count"); do args+=("$one"); done
        total=$(instructions "$program" "${args[@]}")
        bytes=$((count * 100000 + count - 1))
        peak=$( (/usr/bin/time -f %M "$program" "${args[@]}" >/dev/null) 2>&1 | tail -1)
        printf '%-6s %10d %14d %12.2f %12.2f %10d\n' "$kind" "$bytes" "$total" \
            "$(awk -v t="$total" -v b="$bytes" 'BEGIN { print t / b }')" \
            "$(awk -v t="$total" -v s="$base" -v b="$bytes" 'BEGIN { print (t - s) / b }')" "$peak"
    done
done
echo "per byte: the whole process's instructions for each input byte"
echo "less start: the same after taking away the $base instructions of a run without arguments"
echo "peak kB: the largest resident set size (GNU time)"
