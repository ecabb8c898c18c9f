# Shared by the test scripts: folders of the test's own in the system's
# temporary folder, removed when the test ends, passes or fails, with the
# tmux servers whose sockets are in them.
#
# Source it, then call new_scratch VARIABLE for each folder. An exit, or
# SIGINT, SIGTERM or SIGHUP, removes them; a script with an EXIT trap of its
# own calls remove_scratch from it. A time-out of ctest kills a test outright,
# so no trap runs: where KOLRIX_SCRATCH_RECORDS names a folder (the tests'
# CMakeLists.txt sets it), each folder is also listed there, in a file named
# by the test's process ID, and the fixture's cleanup test
# (scratch_cleanup.sh) removes what such a test left.

scratch_folders=()

# new_scratch VARIABLE: makes a new folder and puts its path in VARIABLE.
new_scratch() {
    # (A name that no caller's VARIABLE is: a local one would hide it.)
    local new_scratch_folder
    new_scratch_folder=$(mktemp -d) || { echo "FAILED: no scratch folder can be made"; exit 1; }
    scratch_folders+=("$new_scratch_folder")
    if [ -n "${KOLRIX_SCRATCH_RECORDS:-}" ]; then
        mkdir -p "$KOLRIX_SCRATCH_RECORDS" && echo "$new_scratch_folder" >> "$KOLRIX_SCRATCH_RECORDS/$$"
    fi
    printf -v "$1" '%s' "$new_scratch_folder"
}

# remove_scratch_folder FOLDER: kills the tmux servers whose sockets are in
# FOLDER, with what runs in their terminals, then removes it.
remove_scratch_folder() {
    local socket
    while IFS= read -r -d '' socket; do
        tmux -S "$socket" kill-server 2>/dev/null || true
    done < <(find "$1" -type s -print0 2>/dev/null)
    rm -rf "$1"
}

# remove_scratch: removes this test's folders, and their record.
remove_scratch() {
    local folder
    for folder in "${scratch_folders[@]}"; do
        remove_scratch_folder "$folder"
    done
    scratch_folders=()
    if [ -n "${KOLRIX_SCRATCH_RECORDS:-}" ]; then
        rm -f "$KOLRIX_SCRATCH_RECORDS/$$"
    fi
}

trap remove_scratch EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
