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

export LANG=C.UTF-8
work=$(mktemp -d)
socket="kolrix-screen-$$"
runs=0
failures=0
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# start_in_terminal ROWS COMMAND...: runs COMMAND in a new terminal of 100
# columns and ROWS rows, in the folder $work, then shows its exit status as
# "[status N]". The terminal's tmux server is named in $server.
start_in_terminal() {
    local rows=$1
    shift
    runs=$((runs + 1))
    server="$socket-$runs"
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
    tmux -L "$server" -f /dev/null new-session -d -x 100 -y "$rows" "bash $work/run$runs"
}

# What the terminal shows now, colors as SGR sequences, up to the status line.
screen_so_far() {
    tmux -L "$server" capture-pane -e -p | sed '/^\[status [0-9]*\]/q'
}

# wait_for_status: waits until the status line shows, or a minute has passed.
wait_for_status() {
    for _ in $(seq 600); do
        grep -q '^\[status [0-9]*\]' <<<"$(screen_so_far)" && return
        sleep 0.1
    done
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
    tmux -L "$server" kill-server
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
