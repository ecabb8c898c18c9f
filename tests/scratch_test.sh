#!/usr/bin/env bash
# Checks that a test script's scratch folder (scratch.sh) goes, with the tmux
# server whose socket is in it and the command that runs in its terminal:
# when the script passes, fails or is stopped by SIGTERM, and, through
# scratch_cleanup.sh, when it is killed outright, as ctest's time-out kills.
# Skipped when tmux is missing (see missing_tool.sh).
#
#   scratch_test.sh
set -u
tests=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=missing_tool.sh
source "$tests/missing_tool.sh"
command -v tmux >/dev/null || missing_tool "the check of the scratch folders needs tmux" tmux
# shellcheck source=scratch.sh
source "$tests/scratch.sh"
new_scratch work
records=$work/records
# Whatever a failed check leaves, the cleanup takes.
trap 'bash "$tests/scratch_cleanup.sh" "$records" > /dev/null; remove_scratch' EXIT
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# A test script: a scratch folder, a terminal in it whose command runs on,
# then the ending given as its argument.
cat > "$work/script" <<EOF
source "$tests/scratch.sh"
new_scratch folder
echo "\$folder" > "$work/folder"
tmux -S "\$folder/tmux" -f /dev/null new-session -d 'exec sleep 300'
tmux -S "\$folder/tmux" display-message -p '#{pane_pid}' > "$work/command"
eval "\$1"
EOF

# running PID: whether the process PID runs (a zombie has ended).
running() {
    local state
    state=$(ps -o stat= -p "$1")
    [ -n "$state" ] && [[ $state != Z* ]]
}

# gone WHAT: the script's folder is gone, and the command in its terminal
# ends (it ends on the hangup that a killed tmux server sends).
gone() {
    local folder command
    folder=$(cat "$work/folder") command=$(cat "$work/command")
    [ -z "$(ls -A "$records")" ] || fail "$1: a record is left: $(ls -A "$records")"
    if [ -e "$folder" ]; then
        fail "$1: the folder is left: $(ls -A "$folder" | tr '\n' ' ')"
        return
    fi
    echo "check: $1: the command in the terminal ends"
    while running "$command"; do
        sleep 0.1
    done
}

for ending in 'exit 0' 'exit 1' 'kill -TERM $$'; do
    KOLRIX_SCRATCH_RECORDS=$records bash "$work/script" "$ending"
    gone "$ending"
done

# Killed outright: nothing of the script's own runs, and the cleanup removes
# what it left.
{ KOLRIX_SCRATCH_RECORDS=$records bash "$work/script" 'kill -KILL $$'; } 2>/dev/null
[ -d "$(cat "$work/folder")" ] || fail "SIGKILL: the folder is gone before the cleanup: the check saw nothing"
bash "$tests/scratch_cleanup.sh" "$records" | grep -q "^removed what killed tests left: $(cat "$work/folder")$" ||
    fail "SIGKILL: the cleanup does not name the folder it removes"
gone "SIGKILL, then the cleanup"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "scratch folders go with their terminals, also from a killed test"
