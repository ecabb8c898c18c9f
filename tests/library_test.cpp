// The library's own pieces: the terminal emulation written into a C stream,
// and what it needs to know of a format before it prints with it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "console/ansi_console.h"
#include "format/print_format.h"
#include "format_calls.h"
#include "library/stream_console.h"
#include "printer/print_colored.h"

namespace kolrix::detail {
namespace {

// What a StreamConsole hands to a stream for `text`.
std::string streamed(const std::string& text, bool as_it_comes) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    {
        StreamConsole console(file, true, as_it_comes);
        write_colored(console, text);
        EXPECT_EQ(console.finish(), 0);
    }
    std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(&written[0], 1, written.size(), file), written.size());
    std::fclose(file);
    return written;
}

TEST(StreamConsole, PutsTheRestoreBeforeTheLineEndAfterALongPiece) {
    // A long piece goes to the stream as it lies, but its line end waits, so
    // that the background ends before it and does not spill into the next
    // line.
    const std::string long_line(1500, 'x');
    for (const bool as_it_comes : {true, false}) {
        SCOPED_TRACE(as_it_comes ? "as it comes" : "gathered");
        EXPECT_EQ(streamed("[redbg]" + long_line + "\n", as_it_comes), "\x1b[41m" + long_line + "\x1b[49m\n");
        EXPECT_EQ(streamed("[lred]a[-]" + long_line + "[b]\n", as_it_comes),
                  "\x1b[91ma\x1b[39m" + long_line + "\x1b[97m\x1b[39m\n");
        EXPECT_EQ(streamed(long_line + "\n", as_it_comes), long_line + "\n");
    }
}

TEST(FormatCheck, TellsWhatMustBeFormattedWhole) {
    struct Case {
        const char* format;
        bool parsed;
        bool wide;
    };
    const Case cases[] = {
        {"[lgreen]%s %d %c %.3s %Lf[-]\n", true, false},
        {"%ls", true, true},
        {"%-5lc", true, true},
        {"%s %d %5ls", true, true},
        {"%m", false, false},
        {"%1$d", false, false},
        {"%d %n", false, false},
        {"%", false, false},
        {"", true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.format);
        const FormatCheck check = check_format(test.format);
        EXPECT_EQ(check.parsed, test.parsed);
        EXPECT_EQ(check.wide, test.wide);
    }
}

TEST(FormatCheck, ReadsAStringNoFurtherThanItsPrecision) {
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
}

}  // namespace
}  // namespace kolrix::detail
