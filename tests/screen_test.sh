#!/usr/bin/env bash
# Runs kolrix in a real terminal (tmux) and checks what the screen shows,
# colors included, then checks what it writes into files.
#
#   screen_test.sh COMMAND...
#
# COMMAND starts kolrix: the program itself, or an emulator and the program.
# AFTER_RUN, when set, is a command to run after each run on the terminal,
# before the exit status is shown: Wine draws its console in a process of its
# own, and `wineserver -w` waits until that has finished.
# Exits 77 (skipped) when tmux is missing.
set -u

if ! command -v tmux >/dev/null; then
    echo "SKIPPED: the terminal tests need tmux (apt-get install tmux)"
    exit 77
fi

program=("$@")
export LANG=C.UTF-8
work=$(mktemp -d)
socket="kolrix-screen-$$"
runs=0
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# Runs kolrix once in a new terminal and waits until the screen, with its
# colors as SGR sequences and up to the line that gives the exit status, is
# the expected one, or a minute has passed.
expect_screen() {
    local what=$1 expected=$2
    shift 2
    runs=$((runs + 1))
    local server="$socket-$runs" got=""
    {
        echo '#!/usr/bin/env bash'
        printf '%q ' "${program[@]}" "$@"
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

e=$'\e'
expect_screen "bold on blue, then yellow" \
    "$e[97m$e[44mHello, $e[93mworld $e[97m..."$'\n'"$e[39m$e[49m[status 0]" \
    '[b][bluebg]Hello,' '[yellow]world' '[b]...'
expect_screen "light green after the terminal's own colors" \
    "httpd: $e[92mrestarting"$'\n'"$e[39m[status 0]" \
    httpd: '[lgreen]restarting'
expect_screen "[-] gives the start-up colors back" \
    "$e[91merror: $e[39mfile could not be found"$'\n'"[status 0]" \
    '[lred]error: [-]file could not be found'
expect_screen "unrecognised codes are echoed" \
    "$e[92m[RED] [1/3] [y"$'\n'"$e[39m[status 0]" \
    '[lgreen][RED] [1/3]' '[y'
expect_screen "text beyond ASCII shows as typed" \
    "café $e[93mПривет ✓"$'\n'"$e[39m[status 0]" \
    café '[yellow]Привет' ✓

# Redirected, the text arrives plain: no escape sequences, known codes gone.
(cd "$work" && "${program[@]}" '[lred]café' '[-]Привет' '[RED]✓' '[bluebg][blink]%s' > out)
status=$?
printf 'café Привет [RED]✓ %%s\n' > "$work/expected"
cmp -s "$work/out" "$work/expected" || fail "redirected output is the plain text: $(od -c "$work/out" | head -5)"
[ "$status" = 0 ] || fail "redirected output gives status 0, not $status"

# A write that fails is reported: one line on standard error, status 1.
(cd "$work" && "${program[@]}" '[red]lost' > /dev/full 2> err)
status=$?
[ "$status" = 1 ] || fail "a full device gives status 1, not $status"
[ "$(wc -l < "$work/err")" = 1 ] && grep -Eq $'^kolrix: write error: [^\r]+\r?$' "$work/err" ||
    fail "a full device is reported in one line, got: $(od -c "$work/err" | head -3)"

# Arguments are taken literally: no wildcard expansion.
touch "$work/a.txt" "$work/b.txt"
got=$(cd "$work" && "${program[@]}" '*' '*.txt' '?')
[ "$got" = '* *.txt ?' ] || fail "wildcards are printed as typed, got: $got"

for switch in '/?' '/h' '-?' '-h' '--help'; do
    (cd "$work" && "${program[@]}" "$switch" '[red]ignored' > help)
    status=$?
    [ "$status" = 1 ] || fail "$switch gives status 1, not $status"
    grep -q '^kolrix -zul, ' "$work/help" || fail "$switch shows the help"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all terminal and redirection checks passed"
