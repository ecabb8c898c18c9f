# Shared by the terminal tests: runs commands in a real terminal (tmux) and
# compares what the screen shows, colors included.
#
# Source it, then call expect_screen. AFTER_RUN, when set, is a command to
# run after each command on the terminal, before the exit status is shown:
# Wine draws its console in a process of its own, and `wineserver -w` waits
# until that has finished. Sourcing exits 77 (skipped) when tmux is missing.

if ! command -v tmux >/dev/null; then
    echo "SKIPPED: the terminal tests need tmux (apt-get install tmux)"
    exit 77
fi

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

# expect_screen WHAT EXPECTED COMMAND...
# Runs COMMAND in a new terminal, in the folder $work, and waits until the
# screen, with its colors as SGR sequences and up to the line that gives the
# exit status ("[status N]"), is EXPECTED, or a minute has passed.
expect_screen() {
    local what=$1 expected=$2
    shift 2
    runs=$((runs + 1))
    local server="$socket-$runs" got=""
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
    tmux -L "$server" -f /dev/null new-session -d -x 100 -y 10 "bash $work/run$runs"
    for _ in $(seq 600); do
        got=$(tmux -L "$server" capture-pane -e -p | sed '/^\[status [0-9]*\]/q')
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
