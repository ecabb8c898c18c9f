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
        echo 'exec sleep 600'
    } > "$work/run$runs"
    tmux -S "$server" -f /dev/null new-session -d -x 100 -y "$rows" "bash $work/run$runs"
}

# What the terminal shows now, colors as SGR sequences, up to the status line.
screen_so_far() {
    tmux -S "$server" capture-pane -e -p | sed '/^\[status [0-9]*\]/q'
}

# wait_for_status: waits until the status line shows, or a minute has passed.
wait_for_status() {
    for _ in $(seq 600); do
        grep -q '^\[status [0-9]*\]' <<<"$(screen_so_far)" && return
        sleep 0.1
    done
}

# kill_terminal: ends the terminal's tmux server, and what runs in it.
kill_terminal() {
    tmux -S "$server" kill-server 2>/dev/null
    rm -f "$server"
}

# expect_screen WHAT EXPECTED COMMAND...
# Runs COMMAND in a new terminal and waits until the screen, up to the line
# that gives the exit status, is EXPECTED, or a minute has passed.
expect_screen() {
    local what=$1 expected=$2 got=""
    shift 2
    start_in_terminal 10 "$@"
    for _ in $(seq 600); do
        got=$(screen_so_far)
        [ "$got" = "$expected" ] && break
        sleep 0.1
    done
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
