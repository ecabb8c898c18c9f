#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include <kolrix/kolrix.h>

#include "console/ansi_console.h"
#include "format/conversion.h"
#include "format/print_format.h"
#include "format_calls.h"
#include "library/stream_output.h"
#include "printer/code_scanner.h"
#include "printer/color_codes.h"
#include "recording_console.h"

namespace kolrix::detail {
namespace {

using namespace std::string_literals;
using testing::Event;
using testing::print_colored;
using testing::print_format;
using testing::RecordingConsole;

std::string vformatted(const char* format, std::va_list arguments) {
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    EXPECT_GE(length, 0) << format;
    if (length < 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, arguments);
    text.pop_back();
    return text;
}

std::string snprintf_text(const char* format, ...) KOLRIX_CHECK_PRINTF(1, 2);
std::string snprintf_text(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = vformatted(format, arguments);
    va_end(arguments);
    return text;
}

// A null pointer the compiler does not see, for a %s.
const char* null_string() {
    static const char* volatile none = nullptr;
    return none;
}

// What paint_text prints for `text` on a terminal, or plain.
std::string colored_text(const std::string& text, bool terminal) {
    AnsiConsole console(terminal);
    paint_text(console, text);
    return std::string(console.output());
}

// What the library prints for a format on `console`, driven by its own
// calls (as the Windows console is).
int printed(Console& console, CodesIn codes, const char* format, std::va_list arguments) {
    std::va_list copy;
    va_copy(copy, arguments);
    const int error = run_console_call(console, codes, format, &copy);
    va_end(copy);
    return error;
}

// What a call hands to a C stream (a file here), as a terminal gets it or
// plain; `at_once` as for stderr.
struct Streamed {
    int error;
    std::string text;
};

Streamed streamed(CodesIn codes, bool terminal, bool at_once, const char* format, std::va_list arguments) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) {
        return {EIO, {}};
    }
    std::va_list copy;
    va_copy(copy, arguments);
    const int error = run_format_call<StreamOutput>(codes, format, &copy, errno, file, terminal, at_once);
    va_end(copy);
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(&text[0], 1, text.size(), file), text.size());
    std::fclose(file);
    return {error, text};
}

// Every way a call goes prints the same: on a console driven by its own
// calls and into a stream, gathered for one write or not, on a terminal and
// plain.
void expect_every_way_alike(CodesIn codes, const char* format, std::va_list arguments) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "plain");
        AnsiConsole console(terminal);
        const int error = printed(console, codes, format, arguments);
        for (const bool at_once : {false, true}) {
            const Streamed stream = streamed(codes, terminal, at_once, format, arguments);
            EXPECT_EQ(stream.error, error);
            EXPECT_EQ(stream.text, console.output());
        }
    }
}

// Prints `format` with print on a detached terminal, whose output is the
// plain text, and expects the bytes that vsnprintf gives; the same after a
// code on an attached terminal, in that code's color. print_colored must
// print what paint_text prints for that text, on a terminal and plain.
// Every way of a call prints the same.
void expect_like_snprintf(const char* format, ...) KOLRIX_CHECK_PRINTF(1, 2);
void expect_like_snprintf(const char* format, ...) {
    SCOPED_TRACE(format);
    std::va_list arguments;
    va_start(arguments, format);

    std::va_list copy;
    va_copy(copy, arguments);
    const std::string expected = vformatted(format, copy);
    va_end(copy);

    AnsiConsole plain(false);
    EXPECT_EQ(printed(plain, CodesIn::format, format, arguments), 0);
    EXPECT_EQ(plain.output(), expected);

    const std::string colored = "[lred]" + std::string(format) + "[-]!";
    AnsiConsole terminal(true);
    EXPECT_EQ(printed(terminal, CodesIn::format, colored.c_str(), arguments), 0);
    EXPECT_EQ(terminal.output(), "\x1b[91m" + expected + "\x1b[39m!");

    for (const bool attached : {false, true}) {
        AnsiConsole console(attached);
        EXPECT_EQ(printed(console, CodesIn::formatted_text, format, arguments), 0);
        EXPECT_EQ(console.output(), colored_text(expected, attached));
    }
    expect_every_way_alike(CodesIn::format, colored.c_str(), arguments);
    expect_every_way_alike(CodesIn::formatted_text, format, arguments);

    va_end(arguments);
}

TEST(PrintFormat, FormatsEveryConversionLikeSnprintf) {
    using SignedSize = std::make_signed_t<std::size_t>;
    using UnsignedDifference = std::make_unsigned_t<std::ptrdiff_t>;
    int object = 0;

    // Integers: every flag, width and precision, and the edge values.
    expect_like_snprintf("%d %i %d %i %u", 0, 42, INT_MIN, INT_MAX, UINT_MAX);
    expect_like_snprintf("|%5d|%-5d|%05d|%+d|% d|%+05d|", 42, 42, -42, 42, 42, 42);
    expect_like_snprintf("|%.3d|%.0d|%.d|%8.3d|%-8.3d|%.0u|", 7, 0, 0, 7, -7, 0u);
    // (MinGW's printf prints nothing for "%#.0o" of zero: the standard's
    // bytes for such cases are below.)
    expect_like_snprintf("%o %#o %x %#x %#X %#.0x %X %#5x|%-#8o|", 8u, 8u, 0xabcdefu, 255u, 255u, 0u, 255u, 1u, 9u);

    // Lengths: narrowed on the way out, widened in.
    expect_like_snprintf("%hhd %hhu %hd %hu %hhx %hX %hho", 300, 300u, 70000, 70000u, 511u, 0x1ffffu, 0777u);
    expect_like_snprintf("%ld %lu %lx %lld %llu %llX %lo", LONG_MIN, ULONG_MAX, ULONG_MAX, LLONG_MIN, ULLONG_MAX,
                         ULLONG_MAX, 8ul);
    expect_like_snprintf("%jd %ju %jx %zd %zu %zx %zo", INTMAX_MIN, UINTMAX_MAX, UINTMAX_MAX, SignedSize{-5}, SIZE_MAX,
                         std::size_t{0xfeed}, std::size_t{8});
    expect_like_snprintf("%td %tu %tx %to|%-+8td|", PTRDIFF_MIN, UnsignedDifference{1} << 40, UnsignedDifference{255},
                         UnsignedDifference{8}, std::ptrdiff_t{-3});

    // Width and precision from the arguments, negative ones included.
    expect_like_snprintf("|%*d|%-*d|%*d|%0*d|%*u|", 6, 42, 6, 42, -6, 42, -6, 42, 0, 7u);
    expect_like_snprintf("|%.*d|%.*d|%*.*d|%-*.*x|", 5, 42, -5, 42, -8, 3, 42, 8, 4, 255u);
    expect_like_snprintf("|%.*s|%.*s|%*s|%.*f|%*.*e|", -1, "whole", 2, "cut", -4, "ab", -1, 3.14159, 12, 2, 6.02e23);
    // A negative '*' width reaches the C library as given: its text on the left.
    expect_like_snprintf("|%*f|%*.*e|%*lc|", -10, 1.5, -12, 2, 6.02e23, -3, static_cast<std::wint_t>(L'x'));
    // Each C library pads a pointer its own way: the starred width is its own.
    void* const pointer = reinterpret_cast<void*>(std::uintptr_t{0x1234});
    expect_like_snprintf("[%*p|%-*p|%*c|%-*.*s]", 20, pointer, -20, pointer, 3, 'c', 6, 2, "cut");

    // Floating point: every conversion with its flags, and the special values.
    expect_like_snprintf("%f %F %.0f %#.0f %10.3f %-10.3f| %+f % f %010.2f %lf", 3.14159, -2.5, 2.5, 2.0, 1.0 / 3,
                         -1.0 / 3, 1.0, 1.0, -3.14159, 0.1);
    expect_like_snprintf("%e %E %.0e %#.0e %12.4e %-12.2E| %+e %le", 6.02e23, 1e-300, 5.0, 5.0, -1234.5678, 0.0, 1.0,
                         2.5);
    expect_like_snprintf("%g %G %#g %.3g %g %g %.0g %-#10.4G| %lg", 100000.0, 1e-10, 1.0, 3.14159, 1e6, 1e-5, 0.5, 2.0,
                         7.0);
    expect_like_snprintf("%a %A %.2a %#a %+a %la", 1.0, -0.1, 3.0, 2.0, 0.5, 1e10);
    expect_like_snprintf("%f %F %e %E %g %a %5.1f %-6f|", HUGE_VAL, -HUGE_VAL, NAN, NAN, HUGE_VAL, -HUGE_VAL, NAN,
                         -HUGE_VAL);
    expect_like_snprintf("%Lf %Le %Lg %LA %10.4Lf %-+12.3Le|", 1.5L, 1e-4000L, 3.25L, 1.0L, -2.25L, 1e4000L);

    // Characters and strings, brackets among them.
    expect_like_snprintf("%c%c%c|%5c|%-5c|", 'a', '[', ']', 'x', 'y');
    expect_like_snprintf("%lc%lc|%4lc|%-4lc|", static_cast<std::wint_t>(L'x'), static_cast<std::wint_t>(L'['),
                         static_cast<std::wint_t>(L'y'), static_cast<std::wint_t>(L'z'));
    expect_like_snprintf("%s|%10s|%-10s|%.2s|%10.2s|%-.3s|%.0s|%s%s", "plain", "right", "left", "cut", "cut", "[red]",
                         "gone", "", "");
    expect_like_snprintf("%ls|%6ls|%-6ls|%.2ls|", L"wide", L"ab", L"ab", L"abc");
    expect_like_snprintf("%p %p %20p %-20p|", static_cast<void*>(&object), static_cast<void*>(nullptr),
                         static_cast<void*>(&object), static_cast<void*>(&object));

    // Percent signs and bracket pairs that hold conversions.
    expect_like_snprintf("100%% sure, %%d %5.1f%% %%%%", 99.5);
    expect_like_snprintf("[%d/%d] [%s] [%%] [%5.1f%%] [x%cy]", 1, 3, "b", 50.0, '-');
    expect_like_snprintf("no conversion at all [1/3]");

    // Long results: past the buffers on the stack, and far beyond them.
    const std::string long_text(5000, 'k');
    expect_like_snprintf("<%s>", long_text.c_str());
    expect_like_snprintf("<%6000s|%-6000s|%.4500s|%*s>", "r", "l", long_text.c_str(), -3000, "n");
    expect_like_snprintf("<%-4000d|%0300x|%.400f|%300.200e|%.5000Lf>", 1, 255u, 1e300, 1.0, 1e-30L);
    expect_like_snprintf("<%3000c|%2000ls|%255s|%256s|%257s>", 'c', L"w", "a", "b", "c");
    // A conversion of the C library's that fills the room on the stack exactly.
    expect_like_snprintf("<%4096f|%-4096.1e>", 1.0, 2.0);

    // What the compiler calls redundant, or beyond ISO C, is printed as
    // glibc prints it all the same.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#endif
    expect_like_snprintf("|%+ d|%-05d|%08.3d|%-+ #0'9.4x|% 0+-'d|", 42, -42, 7, 255u, 5);
    // Thousands grouping: the C locale has none.
    expect_like_snprintf("%'d %'10u %'.7d %'f", 1234567, 7654321u, -12345, 1e6);
    expect_like_snprintf("%'hhd %'hu %'lld %'zu %'jd", 300, 70000u, LLONG_MIN, SIZE_MAX, INTMAX_MAX);
    expect_like_snprintf("");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

// What a call prints, every way it goes, against bytes given here: those of
// the C standard as glibc prints them, whatever the platform's printf does.
void expect_bytes(const std::string& expected, const char* format, ...) {
    SCOPED_TRACE(format);
    std::va_list arguments;
    va_start(arguments, format);
    for (const CodesIn codes : {CodesIn::format, CodesIn::formatted_text}) {
        RecordingConsole console(0x07, false);
        EXPECT_EQ(printed(console, codes, format, arguments), 0);
        EXPECT_EQ(console.written(), expected);
        for (const bool at_once : {false, true}) {
            const Streamed stream = streamed(codes, true, at_once, format, arguments);
            EXPECT_EQ(stream.error, 0);
            EXPECT_EQ(stream.text, expected);
        }
    }
    va_end(arguments);
}

// The integers, characters and strings that kolrix formats itself, where C
// libraries differ most: the same bytes on every platform (the tests run on
// Wine too, where MinGW's printf differs in some of these).
TEST(PrintFormat, PrintsTheStandardsBytesForItsOwnConversions) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#endif
    expect_bytes("-2147483648|2147483647|-9223372036854775808", "%d|%i|%lld", INT_MIN, INT_MAX, LLONG_MIN);
    expect_bytes("18446744073709551615 ffffffffffffffff", "%zu %zx", SIZE_MAX, SIZE_MAX);
    expect_bytes("-9223372036854775808 18446744073709551615 -9223372036854775808 ff", "%jd %ju %td %tx", INTMAX_MIN,
                 UINTMAX_MAX, PTRDIFF_MIN, std::ptrdiff_t{255});
    expect_bytes("-5|4000000000|abcdef", "%ld|%lu|%lx", -5L, 4000000000UL, 0xabcdefUL);
    // hh and h narrow the int they are given, to a signed type for d and i.
    expect_bytes("44 44 4464 4464 ff 0377", "%hhd %hhu %hd %hu %hhx %#hho", 300, 300, 70000, 70000, 511, 511);
    expect_bytes("-1|-128|-1|255|65535", "%hhd|%hhi|%hd|%hhu|%hu", 255, 128, 65535, -1, -1);
    // An unsigned conversion takes its argument at its own width; %i is %d.
    expect_bytes("ffffffff|37777777777|4294967295|   -3|+7  |-007", "%x|%o|%5u|%5i|%-+4i|%.3i", UINT_MAX, UINT_MAX,
                 UINT_MAX, -3, 7, -7);
    // Zero with a precision of zero prints no digit, but a sign, a space
    // or, with '#', octal's 0.
    expect_bytes("||||0|+| |     |", "%.0d|%.0u|%.0x|%#.0x|%#.0o|%+.0d|% .0d|%5.0d|", 0, 0, 0, 0, 0, 0, 0, 0);
    // '#' with zero and others.
    expect_bytes("0xff 0XFF 010 0 0", "%#x %#X %#o %#x %#o", 255, 255, 8, 0, 0);
    expect_bytes("  0x1|0XFF    |0x000001|010|    0", "%#5x|%#-8X|%#08x|%#.3o|%#5o", 1, 255, 1, 8, 0);
    expect_bytes("0010      |0x000000ff|-3        |      0005|+         |", "%-#10.4o|%0#10x|%0-10d|% 10.4d|%+-10.0d|",
                 8, 255, -3, 5, 0);
    // Flags that a conversion has no use for change nothing: a space or '+'
    // on an unsigned number, '#' on a decimal one, '0' on a string.
    expect_bytes("5|5|5|5|   ab|ab   |    c", "% u|%+u|%#d|%#u|%05s|%-05s|%05c", 5u, 5u, 5, 5u, "ab", "ab", 'c');
    expect_bytes("+0042| 0042|+42  |-007", "%+05d|% 05d|%-+5d|%+.3d", 42, 42, 42, -7);
    // Negative '*' values: a width is '-', a precision is none.
    expect_bytes("    42|42    |42    |42    |42|042     ", "%*d|%-*d|%*d|%0*d|%.*d|%*.*d", 6, 42, 6, 42, -6, 42, -6,
                 42, -3, 42, -8, 3, 42);
    expect_bytes("whole|ab  |x  |", "%.*s|%*s|%-*s|", -1, "whole", -4, "ab", 3, "x");
    // A precision on %c changes nothing; %c of a zero byte is a byte.
    expect_bytes("a|    b|c    |d|", "%c|%5c|%-5c|%.3c|", 'a', 'b', 'c', 'd');
    expect_bytes("a\0b"s, "a%cb", 0);
    expect_bytes("[\0|\0  ]"s, "[%c|%-3c]", 0, 0);
    // A precision reads no further than itself: the string need not end.
    const char unterminated[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    expect_bytes("abc|ab|   ab|a    |", "%.3s|%.*s|%5.2s|%-5.1s|", unterminated, 2, unterminated, unterminated,
                 unterminated);
    // A null string: "(null)" where the precision leaves room for it.
    expect_bytes("(null)|(null)||  (null)|        |", "%s|%.6s|%.5s|%8s|%-8.3s|", null_string(), null_string(),
                 null_string(), null_string(), null_string());
    expect_bytes("100% [%] %", "100%% [%%] %%");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

// What parse_conversion reads, for the parts the output cannot show.
TEST(PrintFormat, ParsesConversionsWhole) {
    struct Case {
        const char* text;
        std::size_t size;
        ArgumentKind kind;
        char letter;
        unsigned char flags;
        bool width_argument;
        bool precision_argument;
        int width;
        int precision;
    };
    const Case cases[] = {
        {"%d", 2, ArgumentKind::int_value, 'd', 0, false, false, 0, -1},
        {"%%d", 2, ArgumentKind::none, '%', 0, false, false, 0, -1},
        {"%-+ #0'12.5lld]", 14, ArgumentKind::long_long_value, 'd', left | plus | space | alternate | zero | grouping,
         false, false, 12, 5},
        {"%--00-12s", 9, ArgumentKind::string, 's', left | zero, false, false, 12, -1},
        {"%*.*hhx", 7, ArgumentKind::int_value, 'x', 0, true, true, 0, 0},
        {"%.f", 3, ArgumentKind::double_value, 'f', 0, false, false, 0, 0},
        {"%.007Lg", 7, ArgumentKind::long_double_value, 'g', 0, false, false, 0, 7},
        {"%2147483647.2147483647jd", 24, ArgumentKind::intmax_value, 'd', 0, false, false, INT_MAX, INT_MAX},
        {"%hd%ld", 3, ArgumentKind::int_value, 'd', 0, false, false, 0, -1},
        {"%zu", 3, ArgumentKind::size_value, 'u', 0, false, false, 0, -1},
        {"%tX", 3, ArgumentKind::ptrdiff_value, 'X', 0, false, false, 0, -1},
        {"%5lc", 4, ArgumentKind::wide_character, 'c', 0, false, false, 5, -1},
        {"%.*ls", 5, ArgumentKind::wide_string, 's', 0, false, true, 0, 0},
        {"%-20p", 5, ArgumentKind::pointer, 'p', left, false, false, 20, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        Conversion conversion;
        ASSERT_TRUE(parse_conversion(test.text, conversion));
        EXPECT_EQ(conversion.size, test.size);
        EXPECT_EQ(conversion.kind, test.kind);
        EXPECT_EQ(conversion.letter, test.letter);
        EXPECT_EQ(conversion.flags, test.flags);
        EXPECT_EQ(conversion.width_argument, test.width_argument);
        EXPECT_EQ(conversion.precision_argument, test.precision_argument);
        EXPECT_EQ(conversion.width, test.width);
        EXPECT_EQ(conversion.precision, test.precision);
    }
}

TEST(PrintFormat, RejectsWhatCannotBeDoneSoundlyAndPrintsNothing) {
    const char* const formats[] = {
        "%n",
        "%hhn",
        "%hn",
        "%ln",
        "%lln",
        "%jn",
        "%zn",
        "%tn",
        "%5n",
        // positional arguments
        "%1$d",
        "%*1$d",
        "%.*1$d",
        "%1$*2$d",
        // a lone '%', and conversions that do not exist
        "%",
        "x%",
        "%5",
        "%-",
        "%.",
        "%l",
        "%hh",
        "%y",
        "%k",
        "%C",
        "%S",
        "%m",
        "%q",
        "%I64d",
        "%b",
        // lengths that do not suit the conversion, and "%%" with anything inside
        "%hs",
        "%hhc",
        "%Ld",
        "%Lx",
        "%hf",
        "%llf",
        "%jf",
        "%zs",
        "%lp",
        "%hp",
        "%ll%",
        "%5%",
        "%-%",
        // beyond what an int holds
        "%2147483648d",
        "%.2147483648d",
        "%99999999999999999999s",
        // brackets are no part of any conversion
        "%[red]d",
        "%5[s]",
        "%]",
    };
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        int written = 0;
        RecordingConsole console;
        EXPECT_EQ(print_format(console, format, 1, "a", &written), EINVAL);
        EXPECT_TRUE(console.events.empty());
        EXPECT_EQ(written, 0);
    }
    // A good start does not let a bad conversion later through.
    int written = 0;
    RecordingConsole console;
    EXPECT_EQ(print_format(console, "[lred]ok %d %s [-] then %n", 1, "a", &written), EINVAL);
    EXPECT_EQ(print_format(console, "%d [%s] %", 1, "a"), EINVAL);
    EXPECT_EQ(print_format(console, "[b]%s[%1$s]", "a"), EINVAL);
    EXPECT_TRUE(console.events.empty());
    EXPECT_EQ(written, 0);
}

// The console's events as one text: the bytes written, and each attribute
// change as <kind word>.
std::string rendered(const RecordingConsole& console) {
    static const char* const changes[] = {"whole", "fore", "back", "line end", "resumed"};
    std::string text;
    for (const Event& event : console.events) {
        if (event.kind == Event::Kind::write) {
            text += event.bytes;
        } else {
            char change[16];
            std::snprintf(change, sizeof change, "<%s %02x>", changes[static_cast<int>(event.change)], event.word);
            text += change;
        }
    }
    return text;
}

TEST(PrintFormat, PrintsArgumentsAsTypedInTheFormatsColors) {
    struct Case {
        const char* format;
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"[lred]%s[-] done", "[red]", "<fore 0c>[red]<whole 07> done<whole 07>"},
        {"[lred]%s[-] done", "[b]x[-]y", "<fore 0c>[b]x[-]y<whole 07> done<whole 07>"},
        {"[lred]%s[-] done", "[", "<fore 0c>[<whole 07> done<whole 07>"},
        {"[lred]%s[-] done", "]", "<fore 0c>]<whole 07> done<whole 07>"},
        {"[lred]%s[-] done", "[red", "<fore 0c>[red<whole 07> done<whole 07>"},
        {"[lred]%s[-] done", "[]", "<fore 0c>[]<whole 07> done<whole 07>"},
        // an argument's open bracket does not swallow the format's next code
        {"%s[b]x", "[red", "[red<fore 0f>x<whole 07>"},
        {"%.4s[b]x", "[red]", "[red<fore 0f>x<whole 07>"},
        // a bracket pair of the format that holds a conversion is never a code
        {"[%s]", "red", "[red]<whole 07>"},
        {"[%s/%s] [b]", "b", "[b/b] <fore 0f><whole 07>"},
        {"[b%s]x", "", "[b]x<whole 07>"},
        {"[%%]x[-", "", "[%]x<whole 07><whole 07>"},
        {"[red%s", "]", "[red]<whole 07>"},
        {"[green][bluebg]%s[-]", "[-]", "<fore 02><back 12>[-]<whole 07><whole 07>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.format);
        RecordingConsole console;
        EXPECT_EQ(print_format(console, test.format, test.argument, test.argument), 0);
        EXPECT_EQ(rendered(console), test.expected);
    }
    // What keeps a bracket pair holding a '%' from ever being a code.
    for (const ColorCode* row = color_codes; row->name != nullptr; ++row) {
        EXPECT_EQ(std::string(row->name).find('%'), std::string::npos) << row->name;
    }
}

TEST(PrintFormat, ColorsOnlyTheFormatsCodesOnATerminal) {
    AnsiConsole terminal(true);
    EXPECT_EQ(print_format(terminal, "[lred]%s[-] %s [b]%d/%d[%d]%c\n", "[red]", "[b][-][", 1, 3, 7, '['), 0);
    EXPECT_EQ(terminal.output(), "\x1b[91m[red]\x1b[39m [b][-][ \x1b[97m1/3[7][\x1b[39m\n");

    // "[]" is silent, a code left open at the end still counts.
    AnsiConsole open(true);
    EXPECT_EQ(print_format(open, "[b][bluebg]%5.2Lf[nocode][]x[-]%c[lgreen", 2.5L, 'c'), 0);
    EXPECT_EQ(open.output(), "\x1b[97m\x1b[44m 2.50[nocode]x\x1b[39;49mc\x1b[92m\x1b[39m");
}

// A call that stops at a conversion prints nothing at all, every way it
// goes: not the text before it, not a color, not what a painter held back.
void expect_nothing_printed(int error, const char* format, ...) {
    SCOPED_TRACE(format);
    std::va_list arguments;
    va_start(arguments, format);
    for (const CodesIn codes : {CodesIn::format, CodesIn::formatted_text}) {
        RecordingConsole console;
        EXPECT_EQ(printed(console, codes, format, arguments), error);
        EXPECT_TRUE(console.events.empty());
        for (const bool terminal : {false, true}) {
            for (const bool at_once : {false, true}) {
                const Streamed stream = streamed(codes, terminal, at_once, format, arguments);
                EXPECT_EQ(stream.error, error);
                EXPECT_EQ(stream.text, "");
            }
        }
    }
    va_end(arguments);
}

TEST(PrintFormat, PrintsNothingOfACallWhoseConversionIsRefused) {
    // A conversion whose own text would pass INT_MAX bytes, as printf
    // refuses it: a '*' width of INT_MIN, a precision that leaves no room
    // for a sign or a prefix. Refused before any of it is formatted.
    const std::string long_text(3000, 'x');
    expect_nothing_printed(EOVERFLOW, "[red]a\n%s%*d\n", long_text.c_str(), INT_MIN, 5);
    expect_nothing_printed(EOVERFLOW, "[redbg]a\n%.2147483647d", -1);
    expect_nothing_printed(EOVERFLOW, "[red]a%+.2147483647d|%#.2147483647x", 1, 1u);
    expect_nothing_printed(EOVERFLOW, "[b]%d%-*s", 1, INT_MIN, "x");
    expect_nothing_printed(EOVERFLOW, "[b]%*c%*f", INT_MIN, 'c', 3, 1.0);
    expect_nothing_printed(EOVERFLOW, "[bluebg]%s\n%*f", "x", INT_MIN, 1.0);

    // A wide character that the C locale cannot encode, where the C library
    // refuses it (glibc; MinGW's leaves it out and reports success).
    char probe[16];
    if (std::snprintf(probe, sizeof probe, "%ls", L"\u0416uk") < 0) {
        expect_nothing_printed(EILSEQ, "[lred]a%sb%lsc[b]d%s[-]e", "[x]", L"\u0416uk", "not read");
        expect_nothing_printed(EILSEQ, "[b]%d%lc.", 1, static_cast<std::wint_t>(0x416));
        expect_nothing_printed(EILSEQ, "[redbg]a\r%lc%s|\n", static_cast<std::wint_t>(0x416), "\nafter");
    }
    RecordingConsole console;
    EXPECT_EQ(print_format(console, "%ls", L"ascii is fine"), 0);
    EXPECT_EQ(console.written(), "ascii is fine");
}

// Each printed with print and print_colored onto a console that is no
// terminal: what snprintf gives, with codes left out.
TEST(PrintFormat, PrintsWhatSnprintfPrints) {
    const struct {
        std::string (*expected)();
        int (*call)(Console&, bool colored);
    } cases[] = {
        // A long conversion between codes, then another: each formatting
        // takes the arguments from where it starts.
        {[] { return snprintf_text("%1100d%d\n", 1, 2); },
         [](Console& c, bool colored) {
             return colored ? print_colored(c, "[b]%1100d[-]%d\n", 1, 2) : print_format(c, "[b]%1100d[-]%d\n", 1, 2);
         }},
        // An open bracket of the format that a conversion leaves unclosed.
        {[] { return snprintf_text("[%d [red", 5); },
         [](Console& c, bool colored) {
             return colored ? print_colored(c, "[%d [red", 5) : print_format(c, "[%d [red", 5);
         }},
        // A null %s right after another conversion, and a precision of zero.
        {[] { return snprintf_text("%d%s|%.0s|%s", 1, null_string(), "gone", null_string()); },
         [](Console& c, bool colored) {
             return colored ? print_colored(c, "%d%s|%.0s|%s", 1, null_string(), "gone", null_string())
                            : print_format(c, "%d%s|%.0s|%s", 1, null_string(), "gone", null_string());
         }},
        // Starred precisions among other arguments.
        {[] { return snprintf_text("%.*d%s|%*.*s%s", 3, 5, "x", 4, 1, "yz", "w"); },
         [](Console& c, bool colored) {
             return colored ? print_colored(c, "%.*d%s|%*.*s%s", 3, 5, "x", 4, 1, "yz", "w")
                            : print_format(c, "%.*d%s|%*.*s%s", 3, 5, "x", 4, 1, "yz", "w");
         }},
    };
    for (const auto& test : cases) {
        const std::string expected = test.expected();
        SCOPED_TRACE(expected.substr(0, 40));
        for (const bool colored : {false, true}) {
            AnsiConsole plain(false);
            EXPECT_EQ(test.call(plain, colored), 0);
            EXPECT_EQ(plain.output(), expected);
        }
    }
}

TEST(PrintColored, ReadsCodesThatArgumentsOpen) {
    // An open code longer than any name is echoed once, as it comes.
    AnsiConsole open(true);
    EXPECT_EQ(print_colored(open, "%s|\n", "[an open code longer than a name"), 0);
    EXPECT_EQ(open.output(), "[an open code longer than a name|\n");
    // A wide character can open a code.
    AnsiConsole wide(true);
    EXPECT_EQ(print_colored(wide, "%lcblue]x\n", static_cast<std::wint_t>('[')), 0);
    EXPECT_EQ(wide.output(), "\x1b[34mx\x1b[39m\n");
    // A code that the format begins and an argument ends, or the other way
    // round, across integers and strings.
    AnsiConsole across(true);
    EXPECT_EQ(print_colored(across, "[%sbg]a[re%c]b[%d]c[-%s", "blue", 'd', 7, "]d"), 0);
    EXPECT_EQ(across.output(), "\x1b[44ma\x1b[31mb[7]c\x1b[39;49md");
}

#if !defined(_WIN32)
// (MinGW's printf knows neither %m nor positional arguments.)
TEST(PrintColored, FormatsWholeWhatPrintDoesNotTake) {
    // %m, positional arguments: the C library formats the whole text, which
    // is then read for codes.
    errno = ENOENT;
    const std::string message = snprintf_text("%s", std::strerror(ENOENT));
    AnsiConsole console(true);
    errno = ENOENT;
    EXPECT_EQ(print_colored(console, "[red]%m[-] %2$s%1$s", "bg]", "[blue"), 0);
    EXPECT_EQ(console.output(), "\x1b[31m" + message + "\x1b[39m \x1b[44m\x1b[49m");

    // After conversions that print would take (one of them the C library's,
    // which sets errno): the whole format from its first argument, and %m
    // the caller's errno.
    AnsiConsole after(false);
    errno = ENOENT;
    EXPECT_EQ(print_colored(after, "%s %.1f %m", "x", 1.5), 0);
    EXPECT_EQ(after.output(), "x 1.5 " + message);

    // A long text so formatted reaches a stream whole: it is gathered, not
    // handed over from the C library's buffer, which is gone by then.
    const std::string long_text(6000, 'w');
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#endif
    kolrix::fprint_colored(file, "%1$s|%1$s", long_text.c_str());
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(&written[0], 1, written.size(), file), written.size());
    std::fclose(file);
    EXPECT_EQ(written, long_text + "|" + long_text);
}
#endif

}  // namespace
}  // namespace kolrix::detail
