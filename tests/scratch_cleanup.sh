#!/usr/bin/env bash
# The cleanup of the tests' scratch folders (see scratch.sh): runs after the
# tests that make them, and removes what a test killed by ctest's time-out
# left behind, which its own trap never got to: its folders and the tmux
# servers whose sockets are in them, with what runs in their terminals.
#
#   scratch_cleanup.sh RECORDS
#
# RECORDS is the folder of KOLRIX_SCRATCH_RECORDS. A record whose test still
# runs (in another ctest run of the same tree) is left to that test.
set -u
records=$1
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
trap - EXIT

removed=()
for record in "$records"/*; do
    [ -f "$record" ] || continue
    pid=${record##*/}
    # (A process ID used again by another program has no such variable.)
    if [[ $pid =~ ^[0-9]+$ ]] && { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null |
        grep -qxF "KOLRIX_SCRATCH_RECORDS=$records"; then
        continue
    fi
    while IFS= read -r folder; do
        # Only what mktemp -d made: a record cut short names nothing else.
        if [[ $folder == /* && ${folder##*/} == tmp.?????????? ]] && [ -d "$folder" ]; then
            remove_scratch_folder "$folder"
            removed+=("$folder")
        fi
    done < "$record"
    rm -f "$record"
done
if [ "${#removed[@]}" -gt 0 ]; then
    echo "removed what killed tests left: ${removed[*]}"
else
    echo "no test left a scratch folder"
fi
