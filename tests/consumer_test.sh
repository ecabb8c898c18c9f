#!/usr/bin/env bash
# Builds the consumer program (tests/consumer) against kolrix in each way
# another project would, and checks what it prints: on a terminal (tmux,
# colors included), redirected, into stderr, mixed with printf, from two
# threads at once, into a file of its own, and what last_error() reports.
#
#   consumer_test.sh [--way=WAY] SOURCE_DIR BUILD_DIR
#   consumer_test.sh SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE WINE
#
# BUILD_DIR is a built kolrix tree, installed from into a staging folder. The
# first form builds the consumer with find_package, with pkg-config, with
# add_subdirectory and with the FetchContent block of the library's guide
# (docs/library.md), or in the one WAY of these (find_package, pkg-config,
# subdirectory, fetchcontent); the checks of the installed library itself
# (the compiler's format checks, a shared object that links it, its global
# names) go with find_package. The second cross-builds it with find_package
# and runs it on Wine. Its C twin (tests/consumer/main.c) is built as C with
# find_package (tests/consumer/c) and with pkg-config (by gcc and by clang,
# as C99 and as C11), and on Wine, and held to the same expectations in the
# modes both have; the library guide's C example and its wrapper go with
# find_package. AFTER_RUN: see terminal.sh.
# Skipped when tmux, pkg-config, git, strace, clang or the locales' sources
# are missing (see missing_tool.sh).
set -u

selected_way=
case ${1:-} in
--way=find_package | --way=pkg-config | --way=subdirectory | --way=fetchcontent)
    selected_way=${1#--way=}
    shift
    ;;
--way=*)
    echo "unknown way: $1 (find_package, pkg-config, subdirectory or fetchcontent)" >&2
    exit 2
    ;;
esac
# want WAY: whether this run builds the consumer in WAY.
want() {
    [ -z "$selected_way" ] || [ "$selected_way" = "$1" ]
}
source_dir=$1
build_dir=$2
toolchain=${3:-}
wine=${4:-}
# shellcheck source=terminal.sh
source "$(dirname "$0")/terminal.sh"
# shellcheck source=doc_block.sh
source "$(dirname "$0")/doc_block.sh"

stage=$work/stage
cmake --install "$build_dir" --prefix "$stage" --component development >/dev/null ||
    { echo "FAILED: cmake --install"; exit 1; }

e=$'\e'
if [ -n "$wine" ]; then
    nl=$'\r\n'  # the C runtime's text mode, for printf and kolrix alike
else
    nl=$'\n'
fi

# check_shared WAY COMMAND...: the modes that the consumer and its C twin
# (main.c) both have, in which both print the same.
check_shared() {
    local way=$1
    shift
    expect_screen "$way: colors on a terminal, in order with printf" \
        "printf first, $e[92mthen kolrix$e[39m in its colors
$e[91merror:$e[39m 100% to stderr
$e[93m100% as typed [RED]
$e[39mand printf after
[status 0]" \
        "$@"

    (cd "$work" && "$@" > out.txt 2> err.txt)
    expect_file "$way: redirected, plain and in order with printf" out.txt \
        "printf first, then kolrix in its colors${nl}100% as typed [RED]${nl}and printf after${nl}"
    expect_file "$way: stderr redirected" err.txt "error: 100% to stderr${nl}"

    expect_screen "$way: stderr on the terminal, stdout redirected" \
        "$e[91merror:$e[39m 100% to stderr
[status 0]" \
        bash -c '"$@" > /dev/null' consumer "$@"

    (cd "$work" && "$@" file own.txt)
    expect_file "$way: another stream gets the plain text" own.txt \
        "plain in a file, formatted${nl}100% as typed${nl}"

    # On Windows too the words are the C runtime's: a redirected stream is
    # written through it.
    local full=/dev/full reason="No space left on device"
    [ -n "$wine" ] && full='Z:\dev\full'
    (cd "$work" && "$@" errors "$full" > /dev/full 2> err.txt)
    local status=$?
    [ "$status" = 0 ] || fail "$way: the consumer's checks of a full device end with status $status"
    expect_file "$way: last_error(), fflush and ferror tell failures as the C stream has them" err.txt \
        "to stderr${nl}stdout: as fputs, error flag: yes; stderr: ok; unbuffered stream: $reason${nl}"

    # glibc's C locale cannot encode U+00F6; msvcrt's writes it as one byte.
    (cd "$work" && "$@" refused > refused.txt)
    if [ -n "$wine" ]; then
        expect_file "$way: %ls where the C library takes it" refused.txt \
            $'before G\xf6del after\r\nprinted, as printf\r\n'
    else
        expect_file "$way: a conversion the C library refuses is reported, and nothing printed" refused.txt \
            "refused, as printf${nl}"
    fi

    # Arguments that look like codes print as typed; the format's codes color.
    expect_screen "$way: print's arguments never choose a color" \
        "$e[92mfile$e[39m [s] season 2.mkv, user [-], [[draft][d] plan.odt
$e[91merror:$e[39m notes[b].txt not found [1/3] [red
[b] 100% $e[93m[]
$e[39m[status 0]" \
        "$@" data
    (cd "$work" && "$@" data > data.txt 2> data-err.txt)
    expect_file "$way: print redirected" data.txt \
        "file [s] season 2.mkv, user [-], [[draft][d] plan.odt${nl}[b] 100% []${nl}"
    expect_file "$way: fprint to stderr redirected" data-err.txt "error: notes[b].txt not found [1/3] [red${nl}"

    (cd "$work" && "$@" rejected > rejected.txt)
    expect_file "$way: %n, positional arguments and %m are refused" rejected.txt \
        "%n refused, positional refused, %m refused${nl}"

    # A null format: refused by each call as printf refuses it, redirected
    # and on a terminal (on Windows, the console's own way).
    local refusals
    refusals=$(printf '%s: Invalid argument\n' print "fprint to stderr" print_colored "fprint_colored to stderr")
    (cd "$work" && "$@" null-format > null-format.txt 2> null-format-err.txt)
    expect_file "$way: a null format is refused" null-format.txt "${refusals//$'\n'/$nl}$nl"
    expect_file "$way: a null format prints nothing" null-format-err.txt ""
    expect_screen "$way: a null format is refused on a terminal" "$refusals
[status 0]" "$@" null-format

    # What glibc alone gives, and the writes that strace counts.
    [ -n "$wine" ] && return
    # The first call to a redirected stream asks whether it is a terminal,
    # which sets errno: %m must still print the caller's.
    (cd "$work" && "$@" errno > errno.txt 2> errno-err.txt)
    expect_file "$way: %m in the first call to a redirected stdout, and after recheck_streams()" errno.txt \
        $'No such file or directory\nNo such file or directory after recheck_streams()\n'
    expect_file "$way: %m in the first call to a redirected stderr" errno-err.txt $'No such file or directory\n'

    # stderr writes each fwrite at once: each call must still be one write,
    # long pieces and all, and past the 8 kB that glibc's vfprintf gathers
    # for an unbuffered stream, wherever stderr goes. (Without strace the
    # test is skipped at the end.)
    if command -v strace >/dev/null; then
        local where stderr_writes trace=(strace -o writes.txt -e trace=write "$@" long-stderr)
        for where in device pipe terminal; do
            case $where in
            device) (cd "$work" && "${trace[@]}" 2> /dev/null) ;;
            pipe) (cd "$work" && "${trace[@]}" 2>&1 > /dev/null | cat > long-stderr.txt) ;;
            terminal) (cd "$work" && script -qec "$(printf '%q ' "${trace[@]}")" /dev/null > /dev/null) ;;
            esac
            stderr_writes=$(grep -c '^write(2,' "$work/writes.txt")
            [ "$stderr_writes" = 4 ] ||
                fail "$way: four long calls to stderr on a $where make $stderr_writes writes, not one each"
        done
        local x2000 x20k
        x2000=$(printf "%2000s" "") x20k=$(printf "%$((20 * 1024))s" "")
        x2000=${x2000// /x} x20k=${x20k// /x}
        expect_file "$way: long calls to stderr on a pipe" long-stderr.txt \
            "$x2000"$'\n'"$x2000 end"$'\n'"$x20k done"$'\n'"$x20k done"$'\n'
    fi
}

# check_consumer WAY COMMAND...: the checks, on one build of the consumer.
check_consumer() {
    local way=$1
    shift
    check_shared "$way" "$@"

    # Two threads at once: every line whole, in its own colors. (The lines
    # are compared sorted: the threads' turns are the system's to choose.)
    local count=40 expected="" got i
    for i in $(seq 0 $((count - 1))); do
        expected+=$(printf '%s[91mA %04d%s[39m plain\n' "$e" "$i" "$e")$'\n'
        expected+=$(printf '%s[92mB %04d%s[39m plain\n' "$e" "$i" "$e")$'\n'
    done
    expected=$(sort <<<"${expected%$'\n'}")
    check "$way: two threads on a terminal"
    start_in_terminal $((2 * count + 5)) "$@" threads "$count"
    wait_for_status
    got=$(screen_so_far | grep -v '^\[status\|^$' | sort)
    kill_terminal
    [ "$got" = "$expected" ] || { fail "$way: two threads on a terminal"; diff <(echo "$expected") <(echo "$got") | head -5; }

    (cd "$work" && "$@" threads 2000 > threads.txt)
    local a b
    a=$(tr -d '\r' < "$work/threads.txt" | grep -c '^A [0-9]\{4\} plain$')
    b=$(tr -d '\r' < "$work/threads.txt" | grep -c '^B [0-9]\{4\} plain$')
    [ "$a" = 2000 ] && [ "$b" = 2000 ] && [ "$(wc -l < "$work/threads.txt")" = 4000 ] ||
        fail "$way: two threads into a file: $a and $b whole lines of 2000 each"

    # A terminal redirected later: recheck_streams() makes the next call ask
    # again. (POSIX: on Windows the console is looked up on every call.)
    if [ -z "$wine" ]; then
        expect_screen "$way: the terminal before reopening stdout" "$e[92mbefore
$e[39m[status 0]" "$@" reopen reopened.txt
        expect_file "$way: a file after reopening stdout and recheck_streams()" reopened.txt $'after\n'
    fi

    (cd "$work" && "$@" formats > formats.txt)
    expect_file "$way: C99 conversions" formats.txt "3 files, 4096 bytes${nl}"

    # A colored call that ends in a line end leaves the terminal in its own
    # colors, though stdout keeps back what follows its last line end.
    expect_screen "$way: stderr after a colored call shows in the terminal's colors" \
        "$e[91mred line
$e[39mstderr after a line
$e[92mwritten, no line end$e[39m stderr after write_colored
$e[92mno line end$e[39m stderr after text
[status 0]" \
        "$@" then-stderr

    expect_screen "$way: printf's text in a fully buffered stdout comes first" \
        "printf first, $e[92mthen kolrix
$e[39m[status 0]" \
        "$@" full-buffer

    (cd "$work" && "$@" same kolrix.txt printf.txt colored.txt colored-printf.txt) ||
        fail "$way: kolrix::fprint or fprint_colored reported a failure"
    cmp -s "$work/kolrix.txt" "$work/printf.txt" ||
        fail "$way: kolrix::fprint differs from std::fprintf: $(diff "$work/kolrix.txt" "$work/printf.txt" | head -5)"
    cmp -s "$work/colored.txt" "$work/colored-printf.txt" ||
        fail "$way: kolrix::fprint_colored differs from std::fprintf: $(diff "$work/colored.txt" "$work/colored-printf.txt" | head -5)"
    # (Not on Wine, whose console renderer keeps a background on screen past
    # the word that ends it; the console's own word is checked elsewhere.)
    [ -n "$wine" ] || expect_screen "$way: print_colored reads a code that a conversion completes" \
        "$e[105msplit$e[49m $e[92mbold
$e[39mopen [status 0]" \
        "$@" pieces

    [ -n "$wine" ] && return
    check_posix_streams "$way" "$@"
}

# check_posix_streams WAY COMMAND...: the C stream's own lock, one stream
# stuck beside another, fork, and a write cut by a signal.
check_posix_streams() {
    local way=$1 status
    shift
    (cd "$work" && timeout 60 "$@" grouped 2000 > grouped.txt)
    status=$?
    [ "$status" = 0 ] || fail "$way: a thread holding flockfile(stdout) beside one printing: status $status"
    [ "$(grep -c '^A [0-9]\{4\} grouped$' "$work/grouped.txt")" = 2000 ] &&
        [ "$(grep -c '^B [0-9]\{4\} plain$' "$work/grouped.txt")" = 2000 ] ||
        fail "$way: lines grouped under flockfile come out whole"

    # The reader only sleeps: stdout stays stuck until the process ends.
    (cd "$work" && { timeout 60 "$@" stuck 2> stuck.txt; echo $? > stuck-status.txt; } | sleep 10)
    expect_file "$way: stderr while stdout is stuck" stuck-status.txt $'0\n'
    expect_file "$way: stderr's text while stdout is stuck" stuck.txt $'stderr while stdout is stuck\n'

    (cd "$work" && timeout 120 "$@" fork 50 > /dev/null 2> fork.txt)
    status=$?
    [ "$status" = 0 ] && [ "$(tail -1 "$work/fork.txt")" = "0 of 50 children failed" ] ||
        fail "$way: children forked while another thread prints: status $status, $(tail -1 "$work/fork.txt")"

    # On a terminal, a colored call that fits stdout's buffer is one write,
    # its restore included, whether or not it ends a line. (Without strace
    # the test is skipped at the end.)
    if command -v strace >/dev/null; then
        (cd "$work" && script -qec "$(printf '%q ' strace -o term-writes.txt -e trace=write "$@" then-stderr)" \
            /dev/null > /dev/null)
        local stdout_writes
        stdout_writes=$(grep -c '^write(1,' "$work/term-writes.txt")
        [ "$stdout_writes" = 3 ] || fail "$way: three colored calls on a terminal make $stdout_writes writes, not 3"
    fi

    # The C stream's rule: a write cut by a signal without SA_RESTART fails
    # with EINTR and the call's text is lost, as it is for printf.
    (cd "$work" && timeout 60 "$@" interrupted 2> interrupted.txt | (sleep 2; cat > /dev/null))
    expect_file "$way: a write cut by a signal without SA_RESTART" interrupted.txt $'Interrupted system call\n'
    (cd "$work" && timeout 60 "$@" nonblocking 2> nonblocking.txt | (sleep 1; cat > /dev/null))
    expect_file "$way: a write into a full pipe left non-blocking" nonblocking.txt \
        $'Resource temporarily unavailable\n'

    check_posix_calls "$way" "$@"
}

# check_posix_calls WAY COMMAND...: calls made inside another call, failures
# told truly, where writes fall, and what glibc alone gives (the ' flag, a
# '*' width of INT_MIN).
check_posix_calls() {
    local way=$1 status
    shift
    # A write hook that logs through the library while the outer call is
    # still formatting: every line of both, as with std::fprintf outside, and
    # each write logged once, whole and in order, on stderr and in a file.
    (cd "$work" && timeout 60 "$@" nested nested.txt nested-fprintf.txt nested-side.txt \
        > nested-count.txt 2> nested-log.txt)
    status=$?
    local logged bytes
    logged=$(sed -n 's/^\([0-9]*\) writes logged, 0 calls failed$/\1/p' "$work/nested-count.txt")
    if [ "$status" != 0 ] || [ -z "$logged" ]; then
        fail "$way: calls from a write hook inside a call: status $status, $(cat "$work/nested-count.txt")"
    else
        cmp -s "$work/nested.txt" "$work/nested-fprintf.txt" ||
            fail "$way: calls with nested calls differ from std::fprintf: $(diff "$work/nested.txt" "$work/nested-fprintf.txt" | head -5)"
        sed -n 's/^write \([0-9]*\): [0-9]* bytes$/\1/p' "$work/nested-log.txt" | cmp -s - <(seq "$logged") ||
            fail "$way: the nested calls to stderr are not each write, whole and in order: $(head -3 "$work/nested-log.txt")"
        sed -n 's/^\([0-9]*\) write [0-9]*$/\1/p' "$work/nested-side.txt" | cmp -s - <(seq "$logged") ||
            fail "$way: the nested calls to a file are not each write, whole and in order: $(head -3 "$work/nested-side.txt")"
        bytes=$(cat "$work/nested.txt" "$work/nested-fprintf.txt" | wc -c)
        [ "$(awk '{ sum += $3 } END { print sum }' "$work/nested-log.txt")" = "$bytes" ] ||
            fail "$way: the nested calls to stderr do not add up to the $bytes bytes written"
    fi

    # A terminal that hangs up after one line, errno stale from before: the
    # call tells the stream's own error, as fflush does.
    local hung_up=(
        "print, no line end" "print, a line end" "print, the argument's line end"
        "print_colored, no line end" "print_colored, a line end"
        "print_colored of a bracket, no line end" "print_colored of a bracket, a line end"
        "write_colored, no line end" "write_colored, a line end"
    )
    (cd "$work" && timeout 60 "$@" hangup 2> hangup.txt)
    expect_file "$way: a terminal that hung up: last_error() tells EIO, never a stale errno" hangup.txt \
        "$(printf '%s: Input/output error\n' "${hung_up[@]}")"$'\n'

    # The final restore goes before the argument's line end, as before the
    # format's own; the terminal turns each line end into CR LF.
    local bg=$'\e[44m' restore=$'\e[49m' crlf=$'\r\n' y1100
    y1100=$(printf "%1100s" "")
    y1100=${y1100// /y}
    (cd "$work" && script -qec "$(printf '%q ' "$@" line-end)" /dev/null > line-end.txt)
    expect_file "$way: a background stops before an argument's line end" line-end.txt \
        "${bg}ab$restore$crlf${bg}ab$restore$crlf${bg}a$restore$crlf${bg}a$restore$crlf${bg}a[1/3]$restore$crlf\
${bg}a$y1100$restore$crlf${bg}a[1/3]$y1100$restore$crlf${bg}ab$restore$crlf${bg}ab$restore$crlf"

    expect_screen "$way: a conversion refused on a terminal prints nothing, and stderr then shows in the terminal's colors" \
        "stderr after a refused %ls
[status 0]" \
        "$@" refused-then-stderr


    # Calls whose long piece is an fwrite of its own, from two threads.
    (cd "$work" && timeout 60 "$@" long-threads long-threads.txt 2000)
    local a b
    a=$(grep -cE '^A [0-9]{4} \[1/3\] x{1100}$' "$work/long-threads.txt")
    b=$(grep -cE '^B [0-9]{4} \[1/3\] x{1100}$' "$work/long-threads.txt")
    [ "$a" = 2000 ] && [ "$b" = 2000 ] && [ "$(wc -l < "$work/long-threads.txt")" = 4000 ] ||
        fail "$way: two threads printing lines of over 1 kB into one stream: $a and $b whole lines of 2000 each"

    # The sizes of the writes, in order, that each call makes on an
    # unbuffered stream.
    (cd "$work" && "$@" boundaries > boundaries.txt)
    expect_file "$way: where the writes to an unbuffered stream fall" boundaries.txt "a piece of 1023: 1031
a piece of 1024: 1 1024 7
a piece of 1025: 1 1025 7
a piece of 1024 that ends a line: 6 1024
pieces of 1000: 10053
write_colored: 1026 1
print: 1 1024 2
"

    (cd "$work" && timeout 120 "$@" overflow > overflow-out.txt 2> overflow.txt)
    expect_file "$way: a '*' width of INT_MIN prints nothing" overflow-out.txt ""
    expect_file "$way: a '*' width of INT_MIN gives EOVERFLOW" overflow.txt \
        $'print: Value too large for defined data type\nprint_colored: Value too large for defined data type\n'

    (cd "$work" && "$@" null-string > null-string.txt 2> null-string-err.txt)
    expect_file "$way: a plain %s of a null pointer on stdout" null-string.txt \
        $'printf: (null)|\nprint: (null)|\nprint_colored: (null)|\nprint_colored of a bracket: (null)|[1/3]\n'
    expect_file "$way: a plain %s of a null pointer on stderr" null-string-err.txt \
        $'fprint to stderr: (null)|\nfprint_colored to stderr: (null)|\n'

    if [ -n "$grouping_locale" ]; then
        (cd "$work" && LOCPATH=$work/locales LC_ALL=$grouping_locale "$@" grouping grouped.txt grouped-printf.txt) ||
            fail "$way: a call with the ' flag failed"
        cmp -s "$work/grouped.txt" "$work/grouped-printf.txt" ||
            fail "$way: the ' flag differs from std::fprintf: $(diff "$work/grouped.txt" "$work/grouped-printf.txt" | head -5)"
        grep -q '^1\.234\.567 ' "$work/grouped-printf.txt" ||
            fail "$way: $grouping_locale does not group digits: the ' flag was not checked"
    fi
}

# check_c_consumer WAY COMMAND...: the checks, on one build of the C twin of
# the consumer (main.c): the modes it shares with the consumer, then those
# of the calls that C alone has.
check_c_consumer() {
    local way=$1
    shift
    check_shared "$way" "$@"

    # A wrapper prints its va_list twice, through a copy: the same text on
    # both streams, the codes of each call's own kind (print's from the
    # format alone, print_colored's from the arguments too).
    local twice="[b]built, 100% [1/3]${nl}built, 100%${nl}"
    expect_screen "$way: a wrapper's va_list, printed twice" \
        "$e[92mok:$e[39m [b]built, 100% [1/3]
[b]built, 100% [1/3]
$e[97mbuilt, 100%
built, 100%
$e[39m[status 0]" \
        "$@" wrapper
    (cd "$work" && "$@" wrapper > wrapper.txt 2> wrapper-err.txt)
    expect_file "$way: a wrapper's va_list on stdout" wrapper.txt "ok: $twice"
    expect_file "$way: the wrapper's copy of it on stderr" wrapper-err.txt "$twice"

    # kolrix_write_colored takes a size: a zero byte is text like any other
    # (a terminal shows nothing for it, Wine's console a question mark, as
    # for WriteConsoleW of one), and only a null text of no bytes is taken.
    local null_text="null text: ok; null text of a byte: Invalid argument" zero=
    [ -n "$wine" ] && zero="?"
    expect_screen "$way: a text with a zero byte on a terminal" "$e[91ma${zero}b
$e[39m$null_text
[status 0]" "$@" bytes
    (cd "$work" && "$@" bytes > bytes.txt)
    printf 'a\0b%s%s%s' "$nl" "$null_text" "$nl" > "$work/bytes-expected.txt"
    cmp -s "$work/bytes-expected.txt" "$work/bytes.txt" ||
        fail "$way: a text with a zero byte, redirected: $(od -c "$work/bytes.txt" | head -3)"
}

# configure_consumer NAME SOURCE OPTIONS...: configures and builds the
# consumer of the folder SOURCE in $work/NAME; false on failure.
configure_consumer() {
    local name=$1 source=$2 warnings="-Wall -Wextra -Werror"
    shift 2
    # Warnings are errors: the header's printf checks must pass what
    # printf passes on each platform, in C++ and in C.
    cmake -S "$source" -B "$work/$name" -DCMAKE_CXX_FLAGS="$warnings" -DCMAKE_C_FLAGS="$warnings" "$@" \
        > "$work/$name.log" 2>&1 &&
        cmake --build "$work/$name" >> "$work/$name.log" 2>&1 ||
        { fail "$name: the consumer does not build"; tail -20 "$work/$name.log"; return 1; }
}

# format_source NAME PREFIX BODY: a source in $work whose function f does
# BODY, beside a wrapper `say` that hands its arguments to PREFIXvprint.
format_source() {
    {
        echo '#include <kolrix/kolrix.h>'
        echo 'void say(const char* format, ...) KOLRIX_CHECK_PRINTF(1, 2);'
        echo 'void say(const char* format, ...) {'
        echo "    va_list arguments; va_start(arguments, format); $2vprint(format, arguments); va_end(arguments);"
        echo '}'
        echo "void f(void) { $3 }"
    } > "$work/$1"
}

# check_format_errors COMPILER LANGUAGE: the compiler checks the arguments
# of each formatting call (print, fprint, print_colored and fprint_colored
# in C++, kolrix_print and so on in C) as printf's, and those of a wrapper of
# the program's own that carries KOLRIX_CHECK_PRINTF: a mismatch is an error
# under -Werror=format, for each compiler that builds a consumer.
check_format_errors() {
    local compiler=$1 language=$2 call flags=(-fsyntax-only -Werror=format -I"$stage/include") name what
    if [ "$language" = c++ ]; then
        call=kolrix:: flags+=(-x c++ -std=c++17)
    else
        call=kolrix_ flags+=(-x c -std=c11)
    fi
    format_source format-ok $call "${call}print(\"%d\\n\", 1); ${call}fprint(stderr, \"%zu\\n\", sizeof(int)); say(\"%d\\n\", 1);"
    "$compiler" "${flags[@]}" "$work/format-ok" || fail "$compiler, $language: well-matched arguments do not compile"
    for name in print fprint print_colored fprint_colored wrapper; do
        what=$call$name
        case $name in
        wrapper) what="a wrapper" && format_source format-bad $call "say(\"%d\\n\", \"text\");" ;;
        f*) format_source format-bad $call "$call$name(stderr, \"%d\\n\", \"text\");" ;;
        *) format_source format-bad $call "$call$name(\"%d\\n\", \"text\");" ;;
        esac
        "$compiler" "${flags[@]}" "$work/format-bad" 2> "$work/format-bad.log" &&
            fail "$compiler, $language: a mismatched argument to $what compiles under -Werror=format"
        grep -q 'Werror.*format' "$work/format-bad.log" ||
            fail "$compiler, $language: a mismatched argument to $what fails, not by -Werror=format: $(head -3 "$work/format-bad.log")"
    done
}

# windows_imports PROGRAM: the DLLs that the Windows program PROGRAM
# imports, sorted, on one line.
windows_imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' '
}
if [ -n "$wine" ]; then
    check_format_errors x86_64-w64-mingw32-g++-posix c++
    check_format_errors x86_64-w64-mingw32-gcc-posix c
    configure_consumer windows "$source_dir/tests/consumer" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dkolrix_DIR="$stage/lib/cmake/kolrix" &&
        check_consumer "find_package, on Wine" "$wine" "$work/windows/consumer.exe"
    # The C twin, cross-built in a project of C alone, links the C and C++
    # runtimes in as kolrix.exe does (the toolchain file's -static): it
    # imports no more than kolrix.exe, Windows' own DLLs.
    if configure_consumer windows-c "$source_dir/tests/consumer/c" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -Dkolrix_DIR="$stage/lib/cmake/kolrix"; then
        imports=$(windows_imports "$work/windows-c/c_consumer.exe")
        [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "the C consumer imports $imports"
        check_c_consumer "find_package in C, on Wine" "$wine" "$work/windows-c/c_consumer.exe"
    fi
    finish "the consumer and its C twin built with find_package work on Wine"
    exit
fi

if want find_package; then
    check_format_errors c++ c++
    check_format_errors gcc c
    if command -v clang >/dev/null; then
        has_clang=1
        check_format_errors clang c
    fi
fi

# The ' flag groups digits only in a locale that groups them: the test builds
# German's, from the sources that the package locales brings. Without them
# the other checks still run, and the test is then skipped (see
# missing_tool.sh) unless one of them failed.
grouping_locale=
if [ -e /usr/share/i18n/charmaps/UTF-8.gz ] && [ -e /usr/share/i18n/locales/de_DE ]; then
    if mkdir "$work/locales" && localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8"; then
        grouping_locale=de_DE.UTF-8
    else
        fail "the German locale cannot be built"
    fi
fi
# check_installed_library: the library as installed, whatever builds
# against it: linked into a shared object, and its global names.
check_installed_library() {
    # The static library linked into a shared object, as a plugin or a language
    # binding links it.
    cat > "$work/plugin.cpp" <<'EOF'
#include <kolrix/kolrix.h>
extern "C" int plugin_print(const char* name) {
    kolrix::print_colored("[lgreen]%s[-] from a shared object\n", name);
    return kolrix::last_error() ? 1 : 0;
}
EOF
    cat > "$work/host.cpp" <<'EOF'
extern "C" int plugin_print(const char* name);
int main() { return plugin_print("kolrix"); }
EOF
    if c++ -std=c++17 -shared -fPIC -o "$work/libplugin.so" "$work/plugin.cpp" -I"$stage/include" \
        "$stage/lib/libkolrix.a" -pthread > "$work/plugin.log" 2>&1 &&
        c++ -o "$work/host" "$work/host.cpp" "$work/libplugin.so" -Wl,-rpath,"$work" >> "$work/plugin.log" 2>&1; then
        (cd "$work" && ./host > plugin.txt)
        expect_file "a shared object that links the library" plugin.txt $'kolrix from a shared object\n'
    else
        fail "the library cannot be linked into a shared object"
        tail -5 "$work/plugin.log"
    fi

    # Every global definition of the library is kolrix's own: none can clash
    # with a program's names. (Weak definitions, such as the compiler's
    # instantiations of std:: templates, are not the library's to choose.)
    strong_definitions() {
        nm -C --defined-only "$stage/lib/libkolrix.a" | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; print substr($0, 3) }'
    }
    foreign=$(strong_definitions |
        grep -vE '^((vtable|typeinfo|typeinfo name|guard variable|TLS init function|thread-local wrapper routine) for )?kolrix::' |
        grep -vE '^kolrix_[a-z_]+$')
    [ -z "$foreign" ] || fail "global definitions outside namespace kolrix and kolrix_: $(tr '\n' ' ' <<<"$foreign")"
    strong_definitions | grep -q '^kolrix::print_colored' || fail "nm finds no kolrix::print_colored: the check saw nothing"
    strong_definitions | grep -q '^kolrix_print_colored$' || fail "nm finds no kolrix_print_colored: the check saw nothing"
}

# check_guide_examples: the library guide's C example and its wrapper
# (docs/library.md), as they stand, each built with the guide's
# CMakeLists.txt for find_package (for C, changed as the guide says:
# LANGUAGES C and main.c), and run.
check_guide_examples() {
    local guide=$source_dir/docs/library.md block changed
    mkdir -p "$work/guide-c-source" "$work/guide-wrapper-source" "$work/guide-wrapper-run"
    block=$(doc_block "$guide" cmake 'find_package[(]kolrix')
    echo "$block" > "$work/guide-wrapper-source/CMakeLists.txt"
    sed 's/LANGUAGES CXX)$/LANGUAGES C)/; s/ main\.cpp)$/ main.c)/' <<<"$block" > "$work/guide-c-source/CMakeLists.txt"
    changed=$(diff "$work/guide-wrapper-source/CMakeLists.txt" "$work/guide-c-source/CMakeLists.txt" | grep -c '^>')
    [ "$changed" = 2 ] || fail "docs/library.md needs one cmake block with find_package, LANGUAGES CXX and main.cpp: $block"
    doc_block "$guide" c . > "$work/guide-c-source/main.c"
    doc_block "$guide" cpp log_error > "$work/guide-wrapper-source/main.cpp"

    if configure_consumer guide-c "$work/guide-c-source" -DCMAKE_PREFIX_PATH="$stage"; then
        (cd "$work" && guide-c/my_program 2> guide-c-err.txt)
        local status=$?
        [ "$status" = 1 ] || fail "the guide's C example without a file name ends with status $status, not 1"
        expect_file "the guide's C example without a file name" guide-c-err.txt $'error: guide-c/my_program needs a file name\n'
        (cd "$work" && guide-c/my_program "notes[b].txt" > guide-c.txt)
        expect_file "the guide's C example, redirected" guide-c.txt $'ok notes[b].txt, 100% done\nwarning: 100% as typed\n'
        expect_screen "the guide's C example on a terminal" "$e[92mok$e[39m notes[b].txt, 100% done
$e[33mwarning:$e[39m 100% as typed
[status 0]" guide-c/my_program "notes[b].txt"
    fi

    # The wrapper's log, opened where it runs, holds the plain message;
    # stderr the colored one.
    if configure_consumer guide-wrapper "$work/guide-wrapper-source" -DCMAKE_PREFIX_PATH="$stage"; then
        (cd "$work/guide-wrapper-run" && ../guide-wrapper/my_program 2> ../guide-wrapper-err.txt) ||
            fail "the guide's wrapper reports a failure"
        local message="notes[b].txt could not be found"
        expect_file "the guide's wrapper: its log" guide-wrapper-run/my_program.log "$message"$'\n'
        expect_file "the guide's wrapper: stderr, redirected" guide-wrapper-err.txt "error: $message"$'\n'
        expect_screen "the guide's wrapper: stderr on a terminal" "$e[91merror:$e[39m $message
[status 0]" bash -c 'cd guide-wrapper-run && ../guide-wrapper/my_program'
    fi
}

if want find_package; then
    configure_consumer package "$source_dir/tests/consumer" -DCMAKE_PREFIX_PATH="$stage" &&
        check_consumer find_package "$work/package/consumer"
    # The C twin in a project of C alone: nothing added for the C++ runtime.
    configure_consumer c-package "$source_dir/tests/consumer/c" -DCMAKE_PREFIX_PATH="$stage" &&
        check_c_consumer "find_package in C" "$work/c-package/c_consumer"
    check_installed_library
    check_guide_examples
fi

# Without pkg-config the other ways are still checked, and the test is then
# skipped (see missing_tool.sh) unless one of them failed.
has_pkg_config=
if want pkg-config && command -v pkg-config >/dev/null; then
    has_pkg_config=1
    flags=$(PKG_CONFIG_PATH=$stage/lib/pkgconfig pkg-config --cflags --libs kolrix) &&
        c++ -std=c++17 -o "$work/pkg-config-consumer" "$source_dir/tests/consumer/main.cpp" $flags &&
        check_consumer pkg-config "$work/pkg-config-consumer" ||
        fail "pkg-config: the consumer does not build"
    # The C twin as C11 and as C99, the oldest C that the header takes, with
    # nothing added for the C++ runtime; -Wpedantic holds the header to ISO C.
    c_flags=(-Wall -Wextra -Wpedantic -Werror "$source_dir/tests/consumer/main.c" $flags)
    if gcc -std=c11 -o "$work/pkg-config-c11" "${c_flags[@]}" &&
        gcc -std=c99 -o "$work/pkg-config-c99" "${c_flags[@]}"; then
        check_c_consumer "pkg-config in C" "$work/pkg-config-c11"
        (cd "$work" && ./pkg-config-c99 wrapper > c99.txt 2>&1 && ./pkg-config-c11 wrapper > c11.txt 2>&1)
        cmp -s "$work/c99.txt" "$work/c11.txt" ||
            fail "pkg-config: the C consumer built as C99 prints $(cat "$work/c99.txt")"
    else
        fail "pkg-config: the C consumer does not build as C11 and as C99"
    fi
    # With clang too, whose -Wpedantic asks things of its own of the header.
    if command -v clang >/dev/null; then
        has_clang=1
        for standard in c99 c11; do
            if clang -std=$standard -o "$work/pkg-config-clang-$standard" "${c_flags[@]}"; then
                (cd "$work" && "./pkg-config-clang-$standard" wrapper > "clang-$standard.txt" 2>&1)
                cmp -s "$work/clang-$standard.txt" "$work/c11.txt" ||
                    fail "pkg-config: the C consumer built by clang as $standard prints $(cat "$work/clang-$standard.txt")"
            else
                fail "pkg-config: the C consumer does not build with clang as $standard"
            fi
        done
    fi
fi

# check_inside_project WAY: inside another project, kolrix builds its library
# alone and installs nothing.
check_inside_project() {
    local way=$1 targets
    targets=$(cmake --build "$work/$way" --target help)
    grep -qE '^\.\.\. (kolrix|kolrix_tests|kolrix_core|print_benchmark)$' <<<"$targets" &&
        fail "$way: kolrix builds more than its library: $(grep -E 'kolrix|bench' <<<"$targets" | tr '\n' ' ')"
    cmake --install "$work/$way" --prefix "$work/$way-installed" > /dev/null
    [ -z "$(find "$work/$way-installed" -type f 2>/dev/null)" ] ||
        fail "$way: installing the consumer installs kolrix's files: $(find "$work/$way-installed" -type f)"
}

if want subdirectory && configure_consumer subdirectory "$source_dir/tests/consumer" -DKOLRIX_USE=subdirectory \
    -DKOLRIX_SOURCE_DIR="$source_dir"; then
    check_consumer subdirectory "$work/subdirectory/consumer"
    check_inside_project subdirectory
fi
# The C twin, in a project that names C++ too, as the library's guide says.
if want subdirectory && configure_consumer c-subdirectory "$source_dir/tests/consumer/c" \
    -DKOLRIX_USE=subdirectory -DKOLRIX_SOURCE_DIR="$source_dir"; then
    check_c_consumer "subdirectory in C" "$work/c-subdirectory/c_consumer"
fi

# The library guide's FetchContent block (docs/library.md, which the README
# links to), as it stands, is the CMakeLists.txt of a
# program of its own, beside the consumer's main.cpp. Only its GIT_REPOSITORY
# changes, to a git repository made of the sources under test (which need be
# neither a clone nor committed), with the branch that the block names.
has_git=
if want fetchcontent && command -v git >/dev/null; then
    has_git=1
    repository=$work/repository
    mkdir -p "$repository" "$work/fetchcontent-source"
    tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$repository" -xf - &&
        git -C "$repository" init -q -b main &&
        git -C "$repository" add -A &&
        git -C "$repository" -c user.name=test -c user.email=test@localhost -c commit.gpgsign=false \
            commit -q -m "the sources under test" ||
        fail "no git repository can be made of the sources"
    block=$(doc_block "$source_dir/docs/library.md" cmake FetchContent_Declare)
    sed "s|^\( *GIT_REPOSITORY  *\)[^ )]*|\1file://$repository|" <<<"$block" > "$work/fetchcontent-source/CMakeLists.txt"
    changed=$(diff <(echo "$block") "$work/fetchcontent-source/CMakeLists.txt" | grep -c '^>')
    if [ "$(grep -c 'FetchContent_Declare' <<<"$block")" != 1 ] || [ "$changed" != 1 ]; then
        fail "docs/library.md needs one cmake block with FetchContent_Declare, its GIT_REPOSITORY on a line: $block"
    else
        cp "$source_dir/tests/consumer/main.cpp" "$work/fetchcontent-source/"
        if configure_consumer fetchcontent "$work/fetchcontent-source"; then
            check_consumer fetchcontent "$work/fetchcontent/my_program"
            check_inside_project fetchcontent
        fi
    fi
fi

if want fetchcontent && [ -z "$has_git" ] && [ "$failures" = 0 ]; then
    missing_tool "the consumer's FetchContent build needs git (every other check passed)" git
fi
if ! command -v strace >/dev/null && [ "$failures" = 0 ]; then
    missing_tool "the consumer's count of writes to stderr needs strace (every other check passed)" strace
fi
if { want find_package || [ -n "$has_pkg_config" ]; } && [ -z "${has_clang:-}" ] && [ "$failures" = 0 ]; then
    missing_tool "the consumer's format checks and builds in C with clang need clang (every other check passed)" clang
fi
if [ -z "$grouping_locale" ] && [ "$failures" = 0 ]; then
    missing_tool "the consumer's check of the ' flag needs the locales' sources (every other check passed)" locales
fi
if want pkg-config && [ -z "$has_pkg_config" ] && [ "$failures" = 0 ]; then
    if [ -n "$selected_way" ]; then
        missing_tool "the consumer's pkg-config build needs pkg-config (every other check passed)" pkgconf
    fi
    missing_tool "the consumer's pkg-config build needs pkg-config (find_package, add_subdirectory and FetchContent passed)" \
        pkgconf
fi
if [ -n "$selected_way" ]; then
    finish "the consumer works through $selected_way"
    exit
fi
finish "the consumer works through find_package, pkg-config, add_subdirectory and FetchContent"
