# Shared by the terminal tests: runs commands in a real terminal (tmux) and
# compares what the screen shows, colors included.
#
# Source it, then call expect_screen. AFTER_RUN, when set, is a command to
# run after each command on the terminal, before the exit status is shown:
# Wine draws its console in a process of its own, and `wineserver -w` waits
# until that has finished. Sourcing skips the test when tmux is missing (see
# missing_tool.sh).

# shellcheck source=missing_tool.sh
source "$(dirname "${BASH_SOURCE[0]}")/missing_tool.sh"
command -v tmux >/dev/null || missing_tool "the terminal tests need tmux" tmux
# shellcheck source=scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"

export LANG=C.UTF-8
# The test's folder, $work, holds its terminals' tmux sockets too: a server
# of a name in tmux's shared folder could be another test's, left running,
# whose environment would then run the command. The folder goes, and its
# servers with it, when the test ends.
new_scratch work
runs=0
failures=0

fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# check WHAT: says which check runs, before it waits for anything, so that a
# test killed by ctest's time-out shows where it was.
check() {
    echo "check: $1"
}

# start_in_terminal ROWS COMMAND...: runs COMMAND in a new terminal of 100
# columns and ROWS rows, in the folder $work, then shows its exit status as
# "[status N]". The terminal's tmux socket is $server.
start_in_terminal() {
    local rows=$1
    shift
    runs=$((runs + 1))
    server=$work/tmux-$runs
    {
        echo '#!/usr/bin/env bash'
        printf 'cd %q\n' "$work"
        printf '%q ' "$@"
        echo
        echo 'status=$?'
        echo "${AFTER_RUN:-}"
        echo 'echo "[status $status]"'
        # The command has ended and everything it wrote is on its way to
        # the screen: tell wait_for_status.
        printf 'tmux -S %q wait-for -S ended\n' "$server"
        echo 'exec sleep 600'
    } > "$work/run$runs"
    tmux -S "$server" -f /dev/null new-session -d -x 100 -y "$rows" "bash $work/run$runs"
}

# What the terminal shows now, colors as SGR sequences, up to the status line.
screen_so_far() {
    tmux -S "$server" capture-pane -e -p | sed '/^\[status [0-9]*\]/q'
}

# wait_for_status: waits until the command has ended and its status line
# shows, however long that takes (ctest's time-out is the limit); false if
# the terminal is gone. Nothing is compared before: the screen above the
# status line is final once it shows, as the status comes after the command
# and AFTER_RUN.
wait_for_status() {
    tmux -S "$server" wait-for ended 2>/dev/null
    # tmux may have read the line's bytes from the terminal but not shown
    # them yet. (Read without colors, as the status may follow an SGR
    # sequence, or text that ends with no line end.)
    local screen
    until screen=$(tmux -S "$server" capture-pane -p 2>/dev/null) || return 1
        grep -q '\[status [0-9]*\]$' <<<"$screen"; do
        sleep 0.1
    done
}

# kill_terminal: ends the terminal's tmux server, and what runs in it.
kill_terminal() {
    tmux -S "$server" kill-server 2>/dev/null
    rm -f "$server"
}

# expect_screen WHAT EXPECTED COMMAND...
# Runs COMMAND in a new terminal, waits until it has ended, and compares the
# screen, up to the line that gives the exit status, with EXPECTED.
expect_screen() {
    local what=$1 expected=$2 got=""
    shift 2
    check "$what"
    start_in_terminal 10 "$@"
    wait_for_status
    got=$(screen_so_far)
    kill_terminal
    if [ "$got" != "$expected" ]; then
        fail "$what"
        printf '  expected: %q\n  got:      %q\n' "$expected" "$got"
    fi
}

# expect_file WHAT FILE EXPECTED: FILE (in $work) holds exactly EXPECTED.
expect_file() {
    if ! printf '%s' "$3" | cmp -s - "$work/$2"; then
        fail "$1"
        printf '  expected: %q\n  got:      %q\n' "$3" "$(cat "$work/$2" 2>/dev/null)"
    fi
}

# Ends the test: exit status 1 when a check failed.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1"
}
