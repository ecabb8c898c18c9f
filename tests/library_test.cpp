// The library's calls on C streams: what they write, on a terminal and
// redirected, and what they promise around it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include <kolrix/kolrix.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "console/ansi_console.h"
#include "format/print_format.h"
#include "format_calls.h"
#include "library/stream_output.h"
#include "line_ends.h"
#include "printer/code_scanner.h"

namespace kolrix::detail {
namespace {

// What a call hands to a stream for `text`, a terminal behind it.
std::string streamed(const std::string& text, bool at_once) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(run_text_call<StreamOutput>(text, file, true, at_once), 0);
    std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(&written[0], 1, written.size(), file), written.size());
    std::fclose(file);
    return written;
}

TEST(StreamOutput, PutsTheRestoreBeforeTheLineEndAfterALongPiece) {
    // A long piece goes to the stream from where it lies, but its line end
    // waits, so that the background ends before it and does not spill into
    // the next line.
    const std::string long_line(1500, 'x');
    for (const bool at_once : {true, false}) {
        SCOPED_TRACE(at_once ? "at once" : "in place");
        EXPECT_EQ(streamed("[redbg]" + long_line + "\n", at_once), "\x1b[41m" + long_line + "\x1b[49m\n");
        EXPECT_EQ(streamed("[lred]a[-]" + long_line + "[b]\n", at_once),
                  "\x1b[91ma\x1b[39m" + long_line + "\x1b[97m\x1b[39m\n");
        EXPECT_EQ(streamed(long_line + "\n", at_once), long_line + "\n");
        EXPECT_EQ(streamed(long_line + "[b]" + long_line + "[red]" + long_line, at_once),
                  long_line + "\x1b[97m" + long_line + "\x1b[31m" + long_line + "\x1b[39m");
    }
}

TEST(Library, ReadsAStringNoFurtherThanItsPrecision) {
    // printf reads no further than the precision, and neither may the
    // library (under the address sanitizer, a read past these three bytes
    // fails the test).
    const std::unique_ptr<char[]> unterminated(new char[3]{'a', 'b', 'c'});
    for (const bool colored : {false, true}) {
        AnsiConsole console(false);
        const char* const format = "[lgreen]%.3s|%.*s[-]\n";
        if (colored) {
            EXPECT_EQ(testing::print_colored(console, format, unterminated.get(), 2, unterminated.get()), 0);
        } else {
            EXPECT_EQ(testing::print_format(console, format, unterminated.get(), 2, unterminated.get()), 0);
        }
        EXPECT_EQ(console.output(), "abc|ab\n");
    }
    // Nor to a stream.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    kolrix::fprint_colored(file, "[lgreen]%.3s|%.*s[-]\n", unterminated.get(), 2, unterminated.get());
    // A precision string before any string that the call looks at.
    kolrix::fprint_colored(file, "[lgreen]%.*s[-]\n", 3, unterminated.get());
    std::rewind(file);
    char written[16] = {};
    EXPECT_EQ(std::fread(written, 1, sizeof written, file), 11u);
    std::fclose(file);
    EXPECT_STREQ(written, "abc|ab\nabc\n");
}

#if !defined(_WIN32)
// Runs `body` in a child process whose stdout goes to a file, and returns
// what it printed there; the child's exit status is the body's result.
template <typename Body>
std::string in_child(Body body, int& status) {
    std::FILE* output = std::tmpfile();
    EXPECT_NE(output, nullptr);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(output), STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        kolrix::recheck_streams();
        const int result = body();
        std::fflush(nullptr);
        _exit(result);
    }
    waitpid(child, &status, 0);
    std::string written(static_cast<std::size_t>(std::ftell(output)), '\0');
    std::rewind(output);
    EXPECT_EQ(std::fread(&written[0], 1, written.size(), output), written.size());
    std::fclose(output);
    return written;
}

// What the calls print to stdout (and stderr, where `error_too`) on a
// pseudo-terminal, in a child process; a body that returns an int gives the
// child's exit status, kept in `*exit_status`.
template <typename Body>
std::string on_terminal(Body body, bool error_too = false, int* exit_status = nullptr) {
    int master = -1;
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        dup2(slave, STDOUT_FILENO);
        if (error_too) {
            dup2(slave, STDERR_FILENO);
        }
        kolrix::recheck_streams();
        int result = 0;
        if constexpr (std::is_same_v<decltype(body()), int>) {
            result = body();
        } else {
            body();
        }
        std::fflush(nullptr);
        _exit(result);
    }
    close(slave);
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
        written.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    if (exit_status != nullptr) {
        *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return written;
}

TEST(Library, WritesNoLineEndUnderABackground) {
    // Every line end goes out in the terminal's own colors, each shown
    // character in the colors its codes give it, whichever way the call goes:
    // checked against what paint_text shows for the same text with its
    // line ends left out.
    struct Case {
        void (*call)();
        const char* text;  // what the call prints, for paint_text
    };
    const Case cases[] = {
        {[] { kolrix::print("[redbg]error%s\n", ""); }, "[redbg]error\n"},
        {[] { kolrix::print("[blink][red]%d\n", 1); }, "[blink][red]1\n"},
        {[] { kolrix::print("[blackbg]%s|\n", "x"); }, "[blackbg]x|\n"},
        {[] { kolrix::print("[bluebg]%s", "a\nb"); }, "[bluebg]a\nb"},
        {[] { kolrix::print("[bluebg]%s %d\n", "a\nb\n", 5); }, "[bluebg]a\nb\n 5\n"},
        {[] { kolrix::print("[yellowbg]%c%c", 'a', '\n'); }, "[yellowbg]a\n"},
        {[] { kolrix::print_colored("[redbg]a\nb\n[-]c\n"); }, "[redbg]a\nb\n[-]c\n"},
        {[] { kolrix::print_colored("%s\n", "[greenbg]ok\nnext"); }, "[greenbg]ok\nnext\n"},
        {[] { kolrix::print_colored("[redbg]%s\n", "a [h"); }, "[redbg]a [h\n"},
        {[] { kolrix::print_colored("[lred]%s%d", "a\n", 1); }, "[lred]a\n1"},
        {[] { kolrix::write_colored("[greenbg]ok\nnext\n"); }, "[greenbg]ok\nnext\n"},
        {[] { kolrix::print("[red]%s\n", "x\ny"); }, "[red]x\ny\n"},
        // The format's line ends right before a string under a background.
        {[] { kolrix::print("[bluebg]a\n%s", "b"); }, "[bluebg]a\nb"},
        {[] { kolrix::print("[bluebg]a\r%s", "\nb"); }, "[bluebg]a\r\nb"},
        {[] { kolrix::print("[bluebg]a\n\n%s", "b"); }, "[bluebg]a\n\nb"},
        {[] { kolrix::print("[bluebg]a\r\n%s", "\nb"); }, "[bluebg]a\r\n\nb"},
        // A starred precision stepped past before the string under a background.
        {[] { kolrix::print("[red]%.*d[bluebg]%s\n", 3, 5, "x"); }, "[red]005[bluebg]x\n"},
        // Blink after a conversion: the background it brightens is the one in force.
        {[] { kolrix::print("[bluebg]%s[blink][red]x\n", "a"); }, "[bluebg]a[blink][red]x\n"},
        // Blink, and the colors in force, kept across a conversion.
        {[] { kolrix::print("[blink]%s[red]x", "a"); }, "[blink]a[red]x"},
        {[] { kolrix::print("[bluebg]a\n\n%s[blink][red]x", "b"); }, "[bluebg]a\n\nb[blink][red]x"},
        {[] {
             kolrix::print("[bluebg]%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %s", 1, 2, 3, 4, 5, 6, 7, 8, 9,
                           10, 11, 12, 13, 14, 15, 16, 17, "end\n");
         },
         "[bluebg]1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 end\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(testing::terminal_line_end_fault(on_terminal(test.call), test.text), "");
    }
    // stderr alike.
    EXPECT_EQ(testing::terminal_line_end_fault(on_terminal([] { kolrix::fprint(stderr, "[redbg]%s\n", "a\nb"); }, true),
                                               "[redbg]a\nb\n"),
              "");
}

TEST(Library, PutsTheFinalRestoreBeforeTheFinalLineEnd) {
    struct Case {
        void (*call)();
        const char* expected;
    };
    const Case cases[] = {
        // a and b in blue, no line end under blue, the restore after b.
        {[] { kolrix::print("[bluebg]%s", "a\nb"); }, "\x1b[44ma\x1b[49m\n\x1b[44mb\x1b[49m"},
        {[] { kolrix::print("[bluebg]a%s", "b\n"); }, "\x1b[44mab\x1b[49m\n"},
        {[] { kolrix::print("[bluebg]%s[red]", "b\n"); }, "\x1b[44mb\x1b[31m\x1b[39;49m\n"},
        {[] { kolrix::print("[bluebg]%c", '\n'); }, "\x1b[44m\x1b[49m\n"},
        {[] { kolrix::print_colored("[bluebg]a%s", "b\n"); }, "\x1b[44mab\x1b[49m\n"},
        {[] { kolrix::fprint(stdout, "[bluebg]%s", ""); }, "\x1b[44m\x1b[49m"},
        {[] { kolrix::print("[bluebg]%d", 1); }, "\x1b[44m1\x1b[49m"},
        {[] { kolrix::print("[bluebg]%3s", "b\n"); }, "\x1b[44m b\x1b[49m\n"},
        // A foreground alone: the restore before the final line end too.
        {[] { kolrix::print("[red]%s", "x\n"); }, "\x1b[31mx\x1b[39m\n"},
        {[] { kolrix::print("[red]x\n"); }, "\x1b[31mx\x1b[39m\n"},
        // A carriage return that an argument prints and the format's line
        // feed are one line end, and a conversion that prints nothing after
        // the final line end leaves it final.
        {[] { kolrix::print("[red]%s\n", "x\r"); }, "\x1b[31mx\x1b[39m\r\n"},
        {[] { kolrix::print_colored("[red]%c\n", '\r'); }, "\x1b[31m\x1b[39m\r\n"},
        {[] { kolrix::print("[red]x\n%.0d", 0); }, "\x1b[31mx\x1b[39m\n"},
        {[] { kolrix::print("[red]x\n%.0td", std::ptrdiff_t{0}); }, "\x1b[31mx\x1b[39m\n"},
        // Blink, and the colors in force, kept across a conversion: x red
        // on the bright background that blink gives.
        {[] { kolrix::print("[blink]%s[red]x", "a"); }, "a\x1b[31;100mx\x1b[39;49m"},
        {[] { kolrix::print("[bluebg]a\n\n%s[blink][red]x", "b"); },
         "\x1b[44ma\x1b[49m\n\n\x1b[44mb\x1b[31;104mx\x1b[39;49m"},
        // A carriage return and a line feed held back stay one line end,
        // the last, when a code comes after them.
        {[] { kolrix::print("[bluebg]a\r\n[red]"); }, "\x1b[44ma\x1b[31m\x1b[39;49m\r\n"},
        {[] { kolrix::write_colored("[red]a\r\n[b]"); }, "\x1b[31ma\x1b[97m\x1b[39m\r\n"},
        // No code, or no color at the end: the bytes as before.
        {[] { kolrix::print("%s\n", "x"); }, "x\n"},
        {[] { kolrix::print("[red]%s[-]\n", "x\n"); }, "\x1b[31mx\n\x1b[39m\n"},
        // A refused conversion prints nothing, not even a color.
        {[] { kolrix::print("[red]%ls", L"\u0416"); }, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expected);
        EXPECT_EQ(on_terminal(test.call), test.expected);
    }
}

TEST(Library, PrintsNothingOfACallWithARefusedConversion) {
    // Nothing of a call with a conversion that the C library refuses is
    // printed, before it or after it, a line end held back included.
    char probe[16];
    if (std::snprintf(probe, sizeof probe, "%lc", static_cast<std::wint_t>(0x416)) >= 0) {
        GTEST_SKIP() << "this C library does not refuse a character that its C locale cannot encode";
    }
    void (*const calls[])() = {
        [] { kolrix::print("[red]%lc\n[bluebg]%s", static_cast<std::wint_t>(0x416), "x"); },
        [] { kolrix::print("[redbg]before\n%lc", static_cast<std::wint_t>(0x416)); },
        [] { kolrix::print_colored("[red]before %s%lc\n", "[b]x", static_cast<std::wint_t>(0x416)); },
        [] { kolrix::print_colored("[red]x%lc\n", static_cast<std::wint_t>(0x416)); },
        // Formatted whole first (for %m, a GNU extension), and refused there.
        [] {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#endif
            kolrix::print_colored("[red]x%m%lc\n", static_cast<std::wint_t>(0x416));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
        },
        [] { kolrix::fprint(stderr, "[red]before %lc\n", static_cast<std::wint_t>(0x416)); },
        [] { kolrix::print("[red]%lc\r%s", static_cast<std::wint_t>(0x416), "\nx"); },
        [] { kolrix::print("[red]%lc[-]x", static_cast<std::wint_t>(0x416)); },
    };
    for (const auto call : calls) {
        int status = 0;
        EXPECT_EQ(on_terminal(
                      [call] {
                          call();
                          return kolrix::last_error() == std::errc::illegal_byte_sequence ? 0 : 1;
                      },
                      true, &status),
                  "");
        EXPECT_EQ(status, 0) << "last_error() is not EILSEQ";
    }
}

TEST(Library, AsksEachStandardStreamWhetherItIsATerminal) {
    // stdout a terminal and stderr a file, then the other way round: the
    // file gets the plain text, the terminal its colors.
    int status = 0;
    const std::string file = in_child(
        [] {
            // stdout is the file here; stderr is moved to a terminal.
            int master = -1;
            int slave = -1;
            if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
                return 2;
            }
            termios raw{};
            tcgetattr(slave, &raw);
            cfmakeraw(&raw);
            tcsetattr(slave, TCSANOW, &raw);
            dup2(slave, STDERR_FILENO);
            kolrix::recheck_streams();
            kolrix::fprint(stderr, "[red]%s\n", "x");
            kolrix::print("[red]%s\n", "y");
            std::fflush(nullptr);
            char got[64] = {};
            const ssize_t size = read(master, got, sizeof got - 1);
            return size > 0 && std::string(got, static_cast<std::size_t>(size)) == "\x1b[31mx\x1b[39m\n" ? 0 : 3;
        },
        status);
    EXPECT_EQ(file, "y\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stderr on the terminal was not colored";

    // The other way round: stdout on the terminal, stderr into a file.
    std::FILE* error_file = std::tmpfile();
    ASSERT_NE(error_file, nullptr);
    const int error_descriptor = fileno(error_file);
    const std::string terminal = on_terminal([error_descriptor] {
        dup2(error_descriptor, STDERR_FILENO);
        kolrix::recheck_streams();
        kolrix::fprint(stderr, "[red]%s\n", "x");
        kolrix::print("[red]%s\n", "y");
    });
    EXPECT_EQ(terminal, "\x1b[31my\x1b[39m\n");
    std::string written(static_cast<std::size_t>(lseek(error_descriptor, 0, SEEK_END)), '\0');
    std::rewind(error_file);
    EXPECT_EQ(std::fread(&written[0], 1, written.size(), error_file), written.size());
    std::fclose(error_file);
    EXPECT_EQ(written, "x\n");
}

TEST(Library, AsksBothStreamsAgainAfterARecheck) {
    // Both streams first into /dev/null, their answers remembered, then both
    // moved to the terminal: after a recheck, C++'s or C's, each is colored.
    using Recheck = void (*)() noexcept;
    for (const Recheck recheck : {Recheck{kolrix::recheck_streams}, Recheck{kolrix_recheck_streams}}) {
        const std::string terminal = on_terminal([recheck] {
            const int terminal_descriptor = dup(STDOUT_FILENO);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            close(devnull);
            recheck();
            kolrix::print("[red]%s\n", "plain");
            kolrix::fprint(stderr, "[red]%s\n", "plain");
            std::fflush(nullptr);
            dup2(terminal_descriptor, STDOUT_FILENO);
            dup2(terminal_descriptor, STDERR_FILENO);
            close(terminal_descriptor);
            recheck();
            kolrix::fprint(stderr, "[red]%s\n", "x");
            kolrix::print("[red]%s\n", "y");
        });
        EXPECT_EQ(terminal, "\x1b[31mx\x1b[39m\n\x1b[31my\x1b[39m\n");
    }
}

TEST(Library, FlushesItsStreamAfterColors) {
    // A call that set colors on a terminal has its text out when it returns,
    // whichever way it goes: the process ends here without a flush.
    struct Case {
        void (*call)();
        const char* text;
    };
    const Case cases[] = {
        {[] { kolrix::print("[red]%d", 1); }, "[red]1"},
        {[] { kolrix::print_colored("[red]%s", "[b]x"); }, "[red][b]x"},
        {[] { kolrix::print_colored("%ls[red]x", L"a"); }, "a[red]x"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        AnsiConsole terminal(true);
        paint_text(terminal, test.text);
        EXPECT_EQ(on_terminal([call = test.call] {
                      call();
                      _exit(0);
                  }),
                  terminal.output());
    }
}

TEST(Library, LeavesErrnoAsPrintfDoes) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    errno = ENOENT;
    kolrix::fprint(file, "[red]%d\n", 1);
    EXPECT_EQ(errno, ENOENT);
    char probe[16];
    if (std::snprintf(probe, sizeof probe, "%lc", static_cast<std::wint_t>(0x416)) < 0) {
        errno = ENOENT;
        kolrix::fprint(file, "[red]%lc\n", static_cast<std::wint_t>(0x416));
        EXPECT_EQ(errno, EILSEQ);
        EXPECT_EQ(kolrix::last_error(), std::errc::illegal_byte_sequence);
    }
    // The C library's formatting sets errno on its way: the caller's comes back.
    errno = ENOENT;
    kolrix::fprint(file, "[red]%.1f\n", 1.5);
    EXPECT_EQ(errno, ENOENT);
    std::fclose(file);
}

TEST(Library, ReportsAFailedWriteAsItsStreamDoes) {
    // The errno of the write that failed, not one of the library's own.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    errno = 0;
    kolrix::fprint(full, "[red]%d\n", 1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(kolrix::last_error(), std::errc::no_space_on_device);
    std::fclose(full);

    // An error indicator that the stream had before the call is not the call's.
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(std::fgetc(sink), EOF);
    ASSERT_NE(std::ferror(sink), 0);
    kolrix::fprint(sink, "[red]%s\n", "x");
    EXPECT_FALSE(kolrix::last_error());
    std::fclose(sink);
}

// A text of `size` bytes with a code in its middle.
const char* long_text_with_code(std::size_t size) {
    static std::string text;
    if (text.size() != size) {
        text.assign(size, 'x');
        text.replace(size / 2, 6, "[blue]");
    }
    return text.c_str();
}

TEST(Library, ReadsCodesInArguments) {
    // print_colored reads codes in the formatted text: it prints what
    // paint_text gives for the formatted text, on a terminal (the final
    // restore before a trailing line end) and into a file.
    struct Case {
        void (*call)();
        std::string text;  // what the format and arguments give
    };
    static const std::string plain_300(300, 'y');
    const Case cases[] = {
        // A ']' alone opens nothing.
        {[] { kolrix::print_colored("[red]%s[-] %d\n", "a]b", 1); }, "[red]a]b[-] 1\n"},
        {[] { kolrix::print_colored("[red]%-6s|%c|%5s\n", "ab", ']', "c]"); }, "[red]ab    |]|   c]\n"},
        // A '[' in an argument.
        {[] { kolrix::print_colored("[red]%s\n", "x[blue]y"); }, "[red]x[blue]y\n"},
        {[] { kolrix::print_colored("[red]%5s|%c\n", "[b]", '['); }, "[red]  [b]|[\n"},
        // A '[' as a short argument's last byte, and from a %c, which prints
        // the low byte of its int.
        {[] { kolrix::print_colored("%sblue]x\n", "a["); }, "a[blue]x\n"},
        {[] { kolrix::print_colored("%cblue]x\n", '[' + 256); }, "[blue]x\n"},
        // A code that an argument leaves open and the format closes, and
        // the other way round.
        {[] { kolrix::print_colored("%sbg]x\n", "[blue"); }, "[bluebg]x\n"},
        {[] { kolrix::print_colored("[gr%s\n", "een]x"); }, "[green]x\n"},
        {[] { kolrix::print_colored("%s", "[red]open [blue"); }, "[red]open [blue"},
        // A code of the longest name, cut between an argument and the format.
        {[] { kolrix::print_colored("%stabg]x\n", "[lmagen"); }, "[lmagentabg]x\n"},
        // A starred width comes before the value that is looked at.
        {[] { kolrix::print_colored("%*cblue]x\n", 1, '['); }, "[blue]x\n"},
        {[] { kolrix::print_colored("%-*sblue]x\n", 1, "["); }, "[blue]x\n"},
        {[] { kolrix::print_colored("[red]%.*d%s\n", 3, 5, "[b]x"); }, "[red]005[b]x\n"},
        // Long arguments, which go to the stream from where they lie.
        {[] { kolrix::print_colored("[red]%s[-]\n", long_text_with_code(3000)); },
         "[red]" + std::string(long_text_with_code(3000)) + "[-]\n"},
        {[] { kolrix::print_colored("[red]%s\n", plain_300.c_str()); }, "[red]" + plain_300 + "\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        AnsiConsole terminal(true);
        paint_text(terminal, test.text);
        EXPECT_EQ(on_terminal(test.call), terminal.output());
        AnsiConsole plain(false);
        paint_text(plain, test.text);
        int status = 0;
        EXPECT_EQ(in_child(
                      [call = test.call] {
                          call();
                          return 0;
                      },
                      status),
                  plain.output());
    }
}

TEST(Library, KeepsOrderWithStdCout) {
    int status = 0;
    const std::string written = in_child(
        [] {
            std::cout << "first\n";
            kolrix::print("[lred]second[-] %d\n", 2);
            std::cout << "third\n";
            kolrix::print_colored("[lgreen]%s\n", "fourth");
            std::cout << "fifth" << std::endl;
            return 0;
        },
        status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written, "first\nsecond 2\nthird\nfourth\nfifth\n");
}

TEST(Library, InstallsNoSignalHandler) {
    // Calls of every kind, colored on a terminal, leave each signal's
    // disposition as the program had it.
    const std::string written = on_terminal(
        [] {
            const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGALRM, SIGCONT, SIGWINCH};
            struct sigaction before[std::size(signals)] = {};
            for (std::size_t at = 0; at < std::size(signals); ++at) {
                sigaction(signals[at], nullptr, &before[at]);
            }
            kolrix::print("[redbg]a%s\n", "b");
            kolrix::print_colored("[red]%s\n", "[bluebg]c");
            kolrix::write_colored("[greenbg]d\n");
            kolrix::fprint(stderr, "[w]e\n");
            kolrix::fprint_colored(stderr, "%s\n", "[s]f");
            std::string changed;
            for (std::size_t at = 0; at < std::size(signals); ++at) {
                struct sigaction after = {};
                sigaction(signals[at], nullptr, &after);
                if (after.sa_handler != before[at].sa_handler) {
                    changed += " " + std::to_string(signals[at]);
                }
            }
            std::printf("changed:%s|\n", changed.c_str());
        },
        true);
    EXPECT_NE(written.find("changed:|"), std::string::npos) << written;
}

// A wrapper of the kind a program writes: a prefix, then its arguments
// forwarded, twice, each time through a copy of its own.
void log_twice(std::FILE* stream, const char* format, ...) KOLRIX_CHECK_PRINTF(2, 3);
void log_twice(std::FILE* stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    kolrix::vfprint(stream, format, arguments);
    kolrix_vfprint_colored(stream, format, again);
    va_end(again);
    va_end(arguments);
}

// What `calls` write into a file of their own.
template <typename Calls>
std::string written_by(Calls calls) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    calls(file);
    std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(&written[0], 1, written.size(), file), written.size());
    std::fclose(file);
    return written;
}

TEST(Library, TakesAVaListAndCallsFromC) {
    using namespace std::string_literals;
    // The C calls are noexcept for C++ (KOLRIX_NOEXCEPT).
    std::va_list arguments;
    static_assert((noexcept(kolrix_print("x"))) && (noexcept(kolrix_fprint(stdout, "x"))) &&
                  (noexcept(kolrix_vprint("x", arguments))) && (noexcept(kolrix_vfprint(stdout, "x", arguments))) &&
                  (noexcept(kolrix_print_colored("x"))) && (noexcept(kolrix_fprint_colored(stdout, "x"))) &&
                  (noexcept(kolrix_vprint_colored("x", arguments))) &&
                  (noexcept(kolrix_vfprint_colored(stdout, "x", arguments))) &&
                  (noexcept(kolrix_write_colored(stdout, "x", 1))) && (noexcept(kolrix_recheck_streams())) &&
                  (noexcept(kolrix_last_error())) && (noexcept(kolrix_last_console_error())));
    EXPECT_EQ(written_by([](std::FILE* file) { log_twice(file, "[red]%s %d|", "[b]a", 7); }), "[b]a 7|a 7|");
    EXPECT_EQ(written_by([](std::FILE* file) {
                  kolrix_fprint(file, "[red]%s|", "[b]x");
                  kolrix_fprint_colored(file, "[red]%s|", "[b]x");
                  kolrix_write_colored(file, "[b]a\0b|", 7);
                  kolrix_write_colored(file, nullptr, 0);
              }),
              "[b]x|x|a\0b|"s);

    // One outcome for the thread, which C and C++ both read.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    kolrix_write_colored(file, nullptr, 1);
    EXPECT_EQ(kolrix_last_error(), EINVAL);
    EXPECT_EQ(kolrix::last_error(), std::errc::invalid_argument);
    EXPECT_EQ(kolrix_last_console_error(), 0u);
    kolrix_fprint(file, "%d", 1);
    EXPECT_EQ(kolrix_last_error(), 0);
    EXPECT_FALSE(kolrix::last_error());
    int count = 0;
    kolrix::fprint(file, "%n", &count);
    EXPECT_EQ(kolrix_last_error(), EINVAL);
    std::fclose(file);
}

TEST(Library, KeepsEachThreadsLastError) {
    // A call that fails in one thread leaves another thread's outcome alone.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    kolrix::fprint(file, "[red]%d\n", 1);
    std::error_code other;
    std::thread failing([file, &other] {
        int count = 0;
        kolrix::fprint(file, "%n", &count);
        other = kolrix::last_error();
    });
    failing.join();
    EXPECT_EQ(other, std::errc::invalid_argument);
    EXPECT_FALSE(kolrix::last_error());
    EXPECT_EQ(kolrix_last_error(), 0);
    std::fclose(file);
}

TEST(Library, PrintsInAThreadWithTheLeastStack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's frames are larger than the library's";
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer's frames are larger than the library's";
#endif
#endif
    // A thread with the least stack that the system gives one
    // (PTHREAD_STACK_MIN, 16 kB on Linux) prints with every kind of call:
    // the library keeps its buffers off the frames that a call does not use.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(PTHREAD_STACK_MIN)), 0);
    pthread_t thread;
    const auto body = [](void* stream) -> void* {
        auto* const file = static_cast<std::FILE*>(stream);
        kolrix::fprint(file, "[red]%s %d\n", "x", 3);
        kolrix::fprint(file, "[red]%s %.1f %d\n", "x", 2.5, 3);
        kolrix::fprint_colored(file, "[red]%s %d\n", "[b]x", 3);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#endif
        kolrix::fprint_colored(file, "%1$s %1$s\n", "[b]y");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
        kolrix::write_colored(file, "[w]z\n");
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, file), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(&written[0], 1, written.size(), file), written.size());
    std::fclose(file);
    EXPECT_EQ(written, "x 3\nx 2.5 3\nx 3\ny y\nz\n");
}

TEST(Library, ReportsMemoryThatRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves memory of its own, past any limit";
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves memory of its own, past any limit";
#endif
#endif
    // stderr gets a call gathered into one write: 64 MB cannot be gathered
    // under a limit that leaves 16 MB.
    int status = 0;
    in_child(
        [] {
            const std::string text(64 << 20, 'x');
            long pages = 0;
            std::FILE* statm = std::fopen("/proc/self/statm", "r");
            if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
                return 2;
            }
            std::fclose(statm);
            const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16 << 20);
            const rlimit memory = {limit, limit};
            if (setrlimit(RLIMIT_AS, &memory) != 0) {
                return 3;
            }
            kolrix::fprint(stderr, "[lred]%s[-]\n", text.c_str());
            if (kolrix::last_error() != std::errc::not_enough_memory) {
                return 4;
            }
            kolrix::fprint_colored(stderr, "%s", text.c_str());
            return kolrix::last_error() == std::errc::not_enough_memory ? 0 : 5;
        },
        status);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
}  // namespace kolrix::detail
