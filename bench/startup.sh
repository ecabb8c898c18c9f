#!/usr/bin/env bash
# Start-up cost of one short line, side by side with the floor (a static C
# program that only writes the line) and coreutils' echo: wall time with
# hyperfine, instructions with callgrind, write calls with strace.
#
#   bench/startup.sh [KOLRIX] [FLOOR]   (default: build/bench/kolrix, build/bench/bench/floor)
set -eu
kolrix=${1:-build/bench/kolrix}
floor=${2:-build/bench/bench/floor}
echo=/bin/echo
line=(httpd: '[lgreen]restarting')
for tool in hyperfine valgrind strace; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install $tool)"; exit 1; }
done

# Five rounds of 600 runs each, so that a slow spell of the machine weighs on
# one round only; each program's figure is the median of its round medians.
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
rounds=()
for _ in 1 2 3 4 5; do
    hyperfine -N --style none --warmup 100 --runs 600 --export-csv "$csv" \
        "$floor ${line[*]}" "$kolrix ${line[*]}" "$echo ${line[*]}" >/dev/null 2>&1
    # Columns: command,mean,stddev,median,user,system,min,max (seconds).
    rounds+=("$(awk -F, 'NR > 1 { printf "%s ", $4 * 1e6 }' "$csv")")
done
median() {
    printf '%s\n' "${rounds[@]}" | awk -v column="$1" '{ print $column }' | sort -n | sed -n 3p
}
floor_us=$(median 1)
kolrix_us=$(median 2)
echo_us=$(median 3)

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*refs: *//p' | tr -d ,
}
floor_ir=$(instructions "$floor" "${line[@]}")
kolrix_ir=$(instructions "$kolrix" "${line[@]}")
echo_ir=$(instructions "$echo" "${line[@]}")

trace=$(mktemp)
strace -e trace=write -o "$trace" "$kolrix" "${line[@]}" >/dev/null
redirected_writes=$(grep -c '^write(1,' "$trace" || true)
script -qec "strace -e trace=write -o $trace $kolrix ${line[*]}" /dev/null >/dev/null
terminal_writes=$(grep -c '^write(1,' "$trace" || true)
rm -f "$trace"

printf '%-8s %14s %10s %14s %10s\n' program 'median (us)' '/ floor' instructions '/ floor'
for name in floor kolrix echo; do
    us_var=${name}_us
    ir_var=${name}_ir
    printf '%-8s %14.0f %10.2f %14d %10.2f\n' "$name" "${!us_var}" \
        "$(awk -v a="${!us_var}" -v b="$floor_us" 'BEGIN { print a / b }')" "${!ir_var}" \
        "$(awk -v a="${!ir_var}" -v b="$floor_ir" 'BEGIN { print a / b }')"
done
printf 'kolrix is %.2fx faster than %s\n' "$(awk -v a="$echo_us" -v b="$kolrix_us" 'BEGIN { print a / b }')" "$echo"
echo "write(2) calls to standard output: redirected $redirected_writes, on a terminal $terminal_writes"
