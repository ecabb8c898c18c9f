#!/usr/bin/env bash
# The library's cost per call against printf of the same plain text, counted
# by callgrind (instructions, exact on a shared machine) and strace (write
# calls), output redirected to /dev/null.
#
#   bench/library_instructions.sh [LIBRARY_CALLS]   (default: build/bench/bench/library_calls)
#
# Each figure is the difference between COUNT calls and none, divided by
# COUNT, so the start-up of the process does not count.
set -eu
program=${1:-build/bench/bench/library_calls}
command -v valgrind >/dev/null || { echo "needs valgrind (apt-get install valgrind)"; exit 1; }
command -v strace >/dev/null || { echo "needs strace (apt-get install strace)"; exit 1; }

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*refs: *//p' | tr -d ,
}

writes() {
    strace -f -c -e trace=write "$@" 2>&1 >/dev/null | awk '$NF == "write" { print $4 }'
}

per_call() {
    local what=$1 count=$2 none all
    none=$(instructions "$program" "$what" 0)
    all=$(instructions "$program" "$what" "$count")
    echo $(((all - none) / count))
}

printf '%-22s %10s %10s %6s %14s %14s\n' case printf kolrix ratio "printf writes" "kolrix writes"
for row in short:kolrix:20000 short:print:20000 short:cold:20000 short:cold-print:20000 \
    long:kolrix:200 long:plain:200 long:end:200 long:print:200; do
    IFS=: read -r name way count <<<"$row"
    p=$(per_call "$name-printf" "$count")
    k=$(per_call "$name-$way" "$count")
    pw=$(writes "$program" "$name-printf" "$count")
    kw=$(writes "$program" "$name-$way" "$count")
    printf '%-22s %10s %10s %6s %14s %14s\n' "$name, $way" "$p" "$k" \
        "$(awk -v k="$k" -v p="$p" 'BEGIN { printf "%.2f", k / p }')" "${pw:-0}" "${kw:-0}"
done
