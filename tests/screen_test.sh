#!/usr/bin/env bash
# Runs kolrix in a real terminal (tmux) and checks what the screen shows,
# colors included, then checks what it writes into files.
#
#   screen_test.sh COMMAND...
#
# COMMAND starts kolrix: the program itself, or an emulator and the program.
# AFTER_RUN: see terminal.sh. Skipped when tmux is missing (see missing_tool.sh).
set -u

program=("$@")
# shellcheck source=terminal.sh
source "$(dirname "$0")/terminal.sh"

e=$'\e'
# The line end kolrix writes into files: Windows tools end lines with CR LF.
case ${program[-1]} in
*.exe) file_line_end=$'\r\n' ;;
*) file_line_end=$'\n' ;;
esac

expect_screen "bold on blue, then yellow" \
    "$e[97m$e[44mHello, $e[93mworld $e[97m..."$'\n'"$e[39m$e[49m[status 0]" \
    "${program[@]}" '[b][bluebg]Hello,' '[yellow]world' '[b]...'
expect_screen "light green after the terminal's own colors" \
    "httpd: $e[92mrestarting"$'\n'"$e[39m[status 0]" \
    "${program[@]}" httpd: '[lgreen]restarting'
expect_screen "[-] gives the start-up colors back" \
    "$e[91merror: $e[39mfile could not be found"$'\n'"[status 0]" \
    "${program[@]}" '[lred]error: [-]file could not be found'
expect_screen "unrecognised codes are echoed" \
    "$e[92m[RED] [1/3] [y"$'\n'"$e[39m[status 0]" \
    "${program[@]}" '[lgreen][RED] [1/3]' '[y'
expect_screen "text beyond ASCII shows as typed" \
    "café $e[93mПривет ✓"$'\n'"$e[39m[status 0]" \
    "${program[@]}" café '[yellow]Привет' ✓

# Redirected, the text arrives plain: no escape sequences, known codes gone.
check "redirected output is the plain text"
(cd "$work" && "${program[@]}" '[lred]café' '[-]Привет' '[RED]✓' '[bluebg][blink]%s' > out)
status=$?
printf 'café Привет [RED]✓ %%s%s' "$file_line_end" > "$work/expected"
cmp -s "$work/out" "$work/expected" || fail "redirected output is the plain text: $(od -c "$work/out" | head -5)"
[ "$status" = 0 ] || fail "redirected output gives status 0, not $status"

# A write that fails is reported: one line on standard error, status 1.
check "a full device is reported"
(cd "$work" && "${program[@]}" '[red]lost' > /dev/full 2> err)
status=$?
[ "$status" = 1 ] || fail "a full device gives status 1, not $status"
[ "$(wc -l < "$work/err")" = 1 ] && grep -Eq $'^kolrix: write error: [^\r]+\r?$' "$work/err" ||
    fail "a full device is reported in one line, got: $(od -c "$work/err" | head -3)"

# Arguments are taken literally: no wildcard expansion.
touch "$work/a.txt" "$work/b.txt"
check "wildcards are printed as typed"
got=$(cd "$work" && "${program[@]}" '*' '*.txt' '?')
[ "$got" = "* *.txt ?${file_line_end%$'\n'}" ] || fail "wildcards are printed as typed, got: $got"

for switch in '/?' '/h' '-?' '-h' '--help'; do
    check "$switch shows the help"
    (cd "$work" && "${program[@]}" "$switch" '[red]ignored' > help)
    status=$?
    [ "$status" = 1 ] || fail "$switch gives status 1, not $status"
    grep -q '^kolrix -zul, ' "$work/help" || fail "$switch shows the help"
done

finish "all terminal and redirection checks passed"
