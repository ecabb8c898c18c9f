#!/usr/bin/env bash
# A call whose text fits 4 kB takes nothing from the heap: valgrind counts
# the same allocations for one status line of each call as for a thousand,
# redirected and on a terminal.
#
#   heap_test.sh STATUS_LINES
set -u
program=$1
# shellcheck source=missing_tool.sh
source "$(dirname "$0")/missing_tool.sh"
command -v valgrind >/dev/null || missing_tool "the heap test needs valgrind" valgrind
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
new_scratch work
log=$work/valgrind.log

# allocations WHERE COUNT: how many blocks the run takes from the heap.
allocations() {
    local command
    # No gdbserver: its pipes in the temporary folder outlive a killed run.
    command=$(printf '%q ' valgrind --vgdb=no --log-file="$log" "$program" "$2")
    if [ "$1" = terminal ]; then
        script -qec "$command" /dev/null >/dev/null
    else
        bash -c "$command" >/dev/null 2>&1
    fi
    sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$log" | tr -d ,
}

failures=0
for where in redirected terminal; do
    one=$(allocations "$where" 1)
    thousand=$(allocations "$where" 1000)
    echo "$where: $one allocations for one status line of each call, $thousand for 1,000"
    if [ -z "$one" ] || [ "$one" != "$thousand" ]; then
        echo "FAILED: $where: the calls take from the heap"
        failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] || exit 1
echo "no call took from the heap"
