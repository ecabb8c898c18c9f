#!/usr/bin/env bash
# kolrix.exe as Windows users call it: from cmd batch files, on the console
# and into files and pipes, and its error line in the user's language.
#
#   cmd_test.sh WINE KOLRIX_EXE
#
# Batch files run with Wine's `cmd /c` in a real terminal (tmux), whose screen
# is compared, colors included, as screen_test.sh does for direct calls; what
# they write into files is compared byte for byte. AFTER_RUN: see
# terminal.sh. Skipped when tmux or the locales' sources are missing (see
# missing_tool.sh).
set -u

wine=$1
kolrix=$2
# shellcheck source=terminal.sh
source "$(dirname "$0")/terminal.sh"
# cmd finds kolrix.exe in the current folder, as in a script's own folder.
cp "$kolrix" "$work/kolrix.exe"

# batch NAME LINE...: writes a batch file, lines ended with CR LF.
batch() {
    local name=$1
    shift
    printf '%s\r\n' '@echo off' "$@" > "$work/$name"
}

e=$'\e'

batch calls.bat \
    'kolrix httpd: [lgreen]restarting' \
    'kolrix ">[s]ok"' \
    'kolrix " (3 files)"' \
    'kolrix a ^& b ^| c ^> d [red]e' \
    'kolrix "two  spaces"  [-]x' \
    'kolrix 100%% done, %%s [RED] [1/3]'
expect_screen "several calls in a row, '>' continued, escapes, quotes and %%" \
    "httpd: $e[92mrestarting
$e[32mok$e[39m (3 files)
a & b | c > d $e[31me
$e[39mtwo  spaces x
100% done, %s [RED] [1/3]
[status 0]" \
    "$wine" cmd /c calls.bat

# Wine's console draws a background that goes back to black in the last
# background shown (its terminal renderer's fault: the console's own word is
# right, as windows_console_test reads it), so the batch cases change
# foregrounds only.
batch parameters.bat 'kolrix [lgreen]%1 [-]and %2 and [lred]%~2[-]!'
batch quoting.bat 'call parameters.bat alpha "two words"' 'echo cmd goes on in its own colors'
expect_screen "parameters, quoted and unquoted" \
    "$e[92malpha $e[39mand two words and $e[91mtwo words$e[39m!
cmd goes on in its own colors
[status 0]" \
    "$wine" cmd /c quoting.bat

batch errorlevel.bat \
    'kolrix /? > nul' \
    'if errorlevel 1 kolrix [w]the help gave errorlevel 1' \
    'kolrix [e]printed > nul' \
    'if not errorlevel 1 kolrix [s]printing gave errorlevel 0'
expect_screen "errorlevel after the help and after printing" \
    "$e[33mthe help gave errorlevel 1
$e[32mprinting gave errorlevel 0
$e[39m[status 0]" \
    "$wine" cmd /c errorlevel.bat

# Files and pipes get plain text, and lines that end as cmd's own do.
batch files.bat \
    "echo cmd's echo> log.txt" \
    'kolrix [red]first >> log.txt' \
    'kolrix ">[s]no line end, " >> log.txt' \
    'kolrix "then the rest" >> log.txt' \
    'echo cmd again>> log.txt' \
    'kolrix [red]replaced > new.txt' \
    'kolrix [green]new > new.txt' \
    'kolrix [red]needle in [-]hay | find "needle" > found.txt' \
    'kolrix [red]hay | find "needle" >> found.txt'
# The last find matches nothing, so the batch file ends with errorlevel 1.
expect_screen "a batch file that writes files and pipes shows nothing" "[status 1]" "$wine" cmd /c files.bat
expect_file "'>' and '>>' with cmd's echo" log.txt $'cmd\'s echo\r\nfirst\r\nno line end, then the rest\r\ncmd again\r\n'
expect_file "'>' replaces" new.txt $'new\r\n'
expect_file "piped into find" found.txt $'needle in hay\r\n'

# A whole batch file redirected: the same text, plain.
(cd "$work" && "$wine" cmd /c calls.bat > calls.txt)
expect_file "a batch file redirected" calls.txt $'httpd: restarting\r\nok (3 files)\r\na & b | c > d e\r\ntwo  spaces x\r\n100% done, %s [RED] [1/3]\r\n'

# The error line comes in the user's language, as UTF-8 in a file and as
# characters on the console. Wine takes the language from LANG and LC_ALL,
# and renders the console in UTF-8 only where the C library knows the
# locale: the test builds its own, from the sources that the package locales
# brings. Without them the English line is still checked, and the test is
# then skipped (see missing_tool.sh) unless a check failed.
languages=('C.UTF-8 Disk full')
has_locales=
if [ -e /usr/share/i18n/charmaps/UTF-8.gz ] && [ -e /usr/share/i18n/locales/de_DE ] && [ -e /usr/share/i18n/locales/ru_RU ]; then
    has_locales=1
    languages+=('de_DE.UTF-8 Datenträger voll' 'ru_RU.UTF-8 Диск полностью заполнен')
    if ! mkdir "$work/locales" || ! localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" ||
        ! localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8"; then
        fail "the German and Russian locales cannot be built"
    fi
    export LOCPATH=$work/locales
fi
for language in "${languages[@]}"; do
    locale=${language%% *}
    reason=${language#* }
    (cd "$work" && LANG=$locale LC_ALL=$locale "$wine" kolrix.exe x > /dev/full 2> error.txt)
    status=$?
    [ "$status" = 1 ] || fail "$locale: a full device gives status 1, not $status"
    expect_file "$locale: the error line in a file" error.txt "kolrix: write error: $reason"$'\r\n'
    expect_screen "$locale: the error line on the console" "kolrix: write error: $reason
[status 1]" bash -c 'LANG=$0 LC_ALL=$0 "$1" kolrix.exe x > /dev/full' "$locale" "$wine"
done

if [ -z "$has_locales" ] && [ "$failures" = 0 ]; then
    missing_tool "the error line in German and Russian needs the locales' sources (the other checks passed)" locales
fi
finish "all cmd and Windows checks passed"
