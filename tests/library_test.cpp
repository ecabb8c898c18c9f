// The library's own pieces: the terminal emulation written into a C stream,
// and what it needs to know of a format before it prints with it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "library/stream_console.h"
#include "printer/print_colored.h"
#include "printer/print_format.h"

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

bool codes_only(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const bool only = codes_only_in_format(plan_format(format), arguments);
    va_end(arguments);
    return only;
}

TEST(FormatPlan, LooksAtStringArgumentsOnlyWhereItMay) {
    // A string with a precision may end without a zero byte: printf reads no
    // further than the precision, and neither may the check (under the
    // address sanitizer, a read past these three bytes fails the test).
    const std::unique_ptr<char[]> unterminated(new char[3]{'a', 'b', 'c'});
    EXPECT_FALSE(codes_only("[lgreen]%.3s[-]\n", unterminated.get()));
    EXPECT_FALSE(codes_only("%.*s", 3, unterminated.get()));

    EXPECT_TRUE(codes_only("[lgreen]%s %d %c[-]\n", "plain", 42, 'x'));
    EXPECT_FALSE(codes_only("%s", "a [bracket"));
    EXPECT_FALSE(codes_only("%c", '['));
    EXPECT_FALSE(codes_only("%ls", L"wide"));
    EXPECT_FALSE(codes_only("[%s]", "red"));      // a bracket pair holding a conversion
    EXPECT_FALSE(codes_only("open [%s", "red"));  // a '[' left open at the end
    EXPECT_TRUE(codes_only("%Lf %s", 1.5L, "after a long double"));
}

TEST(FormatPlan, TellsWhereTheCLibraryMayRefuse) {
    EXPECT_TRUE(plan_format("%ls").may_refuse);
    EXPECT_TRUE(plan_format("%lc").may_refuse);
    EXPECT_FALSE(plan_format("%s %d %f").may_refuse);
    EXPECT_FALSE(plan_format("%m").valid);
    EXPECT_FALSE(plan_format("%1$d").valid);
}

}  // namespace
}  // namespace kolrix::detail
