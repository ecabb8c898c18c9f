#!/usr/bin/env bash
# The library's cost per call against printf of the same text, counted by
# callgrind (instructions, exact on a shared machine) and strace (write
# calls): redirected to /dev/null, where printf is given the plain text, and
# on a terminal (a pseudo-terminal made by `script`), where printf is given
# the same escape sequences that kolrix writes there. fmt's print of the
# same text is a row of its own where the bench was built with fmt.
#
#   bench/library_instructions.sh [LIBRARY_CALLS]   (default: build/bench/bench/library_calls)
#
# Each figure is the difference between COUNT calls and none, divided by
# COUNT, so the start-up of the process does not count.
set -eu
program=${1:-build/bench/bench/library_calls}
for tool in valgrind strace script; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install ${tool/script/util-linux})"; exit 1; }
done
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# run WHERE COMMAND...: runs COMMAND with stdout and stderr on /dev/null
# ("null") or on a terminal ("terminal").
run() {
    local where=$1
    shift
    if [ "$where" = null ]; then
        "$@" >/dev/null 2>&1
    else
        script -qec "$(printf '%q ' "$@")" /dev/null >/dev/null
    fi
}

instructions() {
    local where=$1
    shift
    run "$where" valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@"
    sed -n 's/.*refs: *//p' "$log" | tr -d ,
}

writes() {
    local where=$1
    shift
    run "$where" strace -f -c -e trace=write -o "$log" "$@"
    awk '$NF == "write" { print $4 }' "$log"
}

per_call() {
    local where=$1 what=$2 count=$3 none all
    none=$(instructions "$where" "$program" "$what" 0)
    all=$(instructions "$where" "$program" "$what" "$count")
    echo $(((all - none) / count))
}

# row WHERE NAME PRINTF-WHAT KOLRIX-WHAT COUNT: KOLRIX-WHAT may be fmt's.
row() {
    local where=$1 name=$2 printf_what=$3 kolrix_what=$4 count=$5 p k pw kw
    if [ "$kolrix_what" != "${kolrix_what#*fmt}" ] && ! "$program" "$kolrix_what" 0 2>/dev/null; then
        printf '%-9s %-22s %s\n' "$where" "$name" "left out: the bench was built without fmt (apt-get install libfmt-dev)"
        return
    fi
    p=$(per_call "$where" "$printf_what" "$count")
    k=$(per_call "$where" "$kolrix_what" "$count")
    pw=$(writes "$where" "$program" "$printf_what" "$count")
    kw=$(writes "$where" "$program" "$kolrix_what" "$count")
    printf '%-9s %-22s %10s %10s %6s %14s %14s\n' "$where" "$name" "$p" "$k" \
        "$(awk -v k="$k" -v p="$p" 'BEGIN { printf "%.2f", k / p }')" "${pw:-0}" "${kw:-0}"
}

printf '%-9s %-22s %10s %10s %6s %14s %14s\n' output case printf call ratio "printf writes" "call writes"
row null "short, kolrix" short-printf short-kolrix 20000
row null "short, print" short-printf short-print 20000
row null "short, cold" short-printf short-cold 20000
row null "short, cold-print" short-printf short-cold-print 20000
row null "short, fmt" short-printf short-fmt 20000
row null "stderr, print" error-printf error-print 20000
row null "stderr, fmt" error-printf error-fmt 20000
row null "long, kolrix" long-printf long-kolrix 200
row null "long, plain" long-printf long-plain 200
row null "long, end" long-printf long-end 200
row null "long, print" long-printf long-print 200
row terminal "short, kolrix" short-escapes short-kolrix 20000
row terminal "short, print" short-escapes short-print 20000
row terminal "short, fmt styled" short-escapes short-fmt-styled 20000
row terminal "stderr, print" error-escapes error-print 20000
row terminal "stderr, fmt styled" error-escapes error-fmt-styled 20000
