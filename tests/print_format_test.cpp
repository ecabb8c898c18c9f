#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include <kolrix/kolrix.h>

#include "console/ansi_console.h"
#include "format/conversion.h"
#include "format/print_format.h"
#include "format_calls.h"
#include "printer/color_codes.h"
#include "printer/print_colored.h"
#include "recording_console.h"

namespace kolrix::detail {
namespace {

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

// print_pattern_then_rest for print, the rest at `rest` and its arguments
// given after `so_far`, the arguments of the pattern so far.
int print_rest(AnsiConsole& console, PatternPainter& pattern, const char* rest, const Pieces& pieces,
               std::va_list* so_far, ...) {
    std::va_list then;
    va_start(then, so_far);
    const FormatReading reading{FormatWay::as_it_comes, rest, false};
    const int error = print_pattern_then_rest(console, pattern, CodesIn::format, reading, pieces, so_far, &then);
    va_end(then);
    return error;
}

// The same with the pattern's arguments given after `then`, the one
// argument of the rest.
int print_pattern_and_rest(AnsiConsole& console, PatternPainter& pattern, const char* rest, const Pieces& pieces,
                           const char* then, ...) {
    std::va_list so_far;
    va_start(so_far, then);
    const int error = print_rest(console, pattern, rest, pieces, &so_far, then);
    va_end(so_far);
    return error;
}

// A null pointer the compiler does not see, for a %s.
const char* null_string() {
    static const char* volatile none = nullptr;
    return none;
}

// What write_colored prints for `text` on a terminal, or plain.
std::string colored_text(const std::string& text, bool terminal) {
    AnsiConsole console(terminal);
    write_colored(console, text);
    return std::string(console.output());
}

// What the library prints for a format as it comes, on `console`.
int printed(Console& console, CodesIn codes, const char* format, std::va_list arguments) {
    std::va_list copy;
    va_copy(copy, arguments);
    const int error = print_formatted(console, codes, format, &copy);
    va_end(copy);
    return error;
}

// What the library prints for a format to a stream, on a terminal or not:
// the way the reading found, and the text: the pattern handed to vsnprintf,
// or the pattern so far and the rest as it comes.
struct StreamText {
    FormatWay way;
    std::string text;
};

StreamText printed_for_stream(CodesIn codes, const char* format, std::va_list arguments, bool terminal) {
    PatternConsole pattern(terminal);
    PatternPainter painter(pattern);
    Pieces pieces;
    std::va_list caller;
    va_copy(caller, arguments);
    std::va_list stepped;
    va_copy(stepped, arguments);
    const FormatReading reading = read_format(format, codes, pieces, &painter, &stepped);
    StreamText printed{reading.way, {}};
    if (reading.way == FormatWay::pattern) {
        printed.text = vformatted(pattern.c_str(), caller);
    } else if (reading.way == FormatWay::as_it_comes) {
        AnsiConsole console(terminal);
        EXPECT_EQ(print_pattern_then_rest(console, painter, codes, reading, pieces, &caller, &stepped), 0);
        printed.text = console.output();
    } else if (reading.way == FormatWay::whole_first) {
        printed.text = colored_text(vformatted(format, caller), terminal);
    }
    va_end(stepped);
    va_end(caller);
    return printed;
}

// What print prints for a format to a stream, whichever way the reading
// chooses, is what it prints all as it comes, on a terminal and plain; `way`,
// where given, is the way it must choose on a terminal (plain, with no
// colors, the pattern is the way).
void expect_stream_like_printed(const FormatWay* way, const char* format, std::va_list arguments) {
    SCOPED_TRACE(format);
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "plain");
        const StreamText stream = printed_for_stream(CodesIn::format, format, arguments, terminal);
        if (way != nullptr) {
            EXPECT_EQ(stream.way, terminal ? *way : FormatWay::pattern);
        }
        AnsiConsole as_it_comes(terminal);
        EXPECT_EQ(printed(as_it_comes, CodesIn::format, format, arguments), 0);
        EXPECT_EQ(stream.text, as_it_comes.output());
    }
}

void expect_stream_like_printed(FormatWay way, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    expect_stream_like_printed(&way, format, arguments);
    va_end(arguments);
}

// Prints `format` with print on a detached terminal, whose output is the
// plain text, and expects the bytes that vsnprintf gives; the same after a
// code on an attached terminal, in that code's color. print_colored must
// print what write_colored prints for that text, on a terminal and plain.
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
        EXPECT_EQ(printed_for_stream(CodesIn::formatted_text, format, arguments, attached).text,
                  colored_text(expected, attached));
    }
    expect_stream_like_printed(nullptr, colored.c_str(), arguments);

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
    expect_like_snprintf("%o %#o %#.0o %x %#x %#X %#.0x %X %#5x|%-#8o|", 8u, 8u, 0u, 0xabcdefu, 255u, 255u, 0u, 255u,
                         1u, 9u);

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

    // Characters and strings, brackets and zero bytes among them.
    expect_like_snprintf("%c%c%c|%5c|%-5c|%c|", 'a', '[', ']', 'x', 'y', 0);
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

    // Long results: past the stack buffers, and far beyond them.
    const std::string long_text(5000, 'k');
    expect_like_snprintf("<%s>", long_text.c_str());
    expect_like_snprintf("<%6000s|%-6000s|%.4500s|%*s>", "r", "l", long_text.c_str(), -3000, "n");
    expect_like_snprintf("<%-4000d|%0300x|%.400f|%300.200e|%.5000Lf>", 1, 255u, 1e300, 1.0, 1e-30L);
    expect_like_snprintf("<%3000c|%2000ls|%255s|%256s|%257s>", 'c', L"w", "a", "b", "c");

    // What the compiler calls redundant, or beyond ISO C, is the C library's
    // to decide all the same.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#endif
    expect_like_snprintf("|%+ d|%-05d|%08.3d|%-+ #0'9.4x|% 0+-'d|", 42, -42, 7, 255u, 5);
    // Thousands grouping: the C locale has none.
    expect_like_snprintf("%'d %'10u %'.7d %'f", 1234567, 7654321u, -12345, 1e6);
    expect_like_snprintf("");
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
        bool width_argument;
        bool precision_argument;
        bool precision;
    };
    const Case cases[] = {
        {"%d", 2, ArgumentKind::int_value, false, false, false},
        {"%%d", 2, ArgumentKind::none, false, false, false},
        {"%-+ #0'12.5lld]", 14, ArgumentKind::long_long_value, false, false, true},
        {"%--00-12s", 9, ArgumentKind::string, false, false, false},
        {"%*.*hhx", 7, ArgumentKind::int_value, true, true, true},
        {"%.f", 3, ArgumentKind::double_value, false, false, true},
        {"%.007Lg", 7, ArgumentKind::long_double_value, false, false, true},
        {"%2147483647.2147483647jd", 24, ArgumentKind::intmax_value, false, false, true},
        {"%hd%ld", 3, ArgumentKind::int_value, false, false, false},
        {"%zu", 3, ArgumentKind::size_value, false, false, false},
        {"%tX", 3, ArgumentKind::ptrdiff_value, false, false, false},
        {"%5lc", 4, ArgumentKind::wide_character, false, false, false},
        {"%.*ls", 5, ArgumentKind::wide_string, false, true, true},
        {"%-20p", 5, ArgumentKind::pointer, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        Conversion conversion;
        ASSERT_TRUE(parse_conversion(test.text, conversion));
        EXPECT_EQ(conversion.size, test.size);
        EXPECT_EQ(conversion.kind, test.kind);
        EXPECT_EQ(conversion.width_argument, test.width_argument);
        EXPECT_EQ(conversion.precision_argument, test.precision_argument);
        EXPECT_EQ(conversion.precision, test.precision);
    }
    // A letter alone, read where it stands, is what the longer reading
    // makes of it.
    for (int byte = 1; byte < 256; ++byte) {
        const char text[] = {'%', static_cast<char>(byte), 'd', '\0'};
        SCOPED_TRACE(text);
        Conversion alone;
        Conversion longer;
        const bool taken = parse_conversion(text, alone);
        ASSERT_EQ(parse_longer_conversion(text, longer), taken);
        if (taken) {
            EXPECT_EQ(alone.size, longer.size);
            EXPECT_EQ(alone.kind, longer.kind);
        }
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
        // a good start does not let a bad conversion later through
        "[lred]ok %d %s [-] then %n",
        "%d [%s] %",
        "[b]%s[%1$s]",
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
        Pieces pieces;
        EXPECT_EQ(read_format(format, CodesIn::format, pieces, nullptr, nullptr).way, FormatWay::refused);
    }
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

TEST(PrintFormat, ToAStreamPrintsWhatItPrintsAllAsItComes) {
    // A bracket pair that holds a conversion is printed as typed to its ']',
    // codes inside it included.
    expect_stream_like_printed(FormatWay::pattern, "[%d[red]x [%d [red] x[b]\n", 5, 6);
    expect_stream_like_printed(FormatWay::pattern, "[lred]%s[-] [%s] [[b]] [] [nocode] %c [lgreen]!", "[red]", "x",
                               '[');
    expect_stream_like_printed(FormatWay::pattern, "[bluebg]%Lf %d[-] %s\n", 1.5L, 7, "after a long double");
    expect_stream_like_printed(FormatWay::pattern, "[b]%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %s.\n", 1, 2,
                               3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, "more than a few arguments");
    // What may print a line end under a background, or last while a color
    // is on, goes as it comes.
    expect_stream_like_printed(FormatWay::as_it_comes, "[bluebg]%Lf %d %s\n", 1.5L, 7, "a line\n");
    expect_stream_like_printed(FormatWay::as_it_comes, "[lred]%s[-] [%s] [[b]] [] [nocode] %c[lgreen", "[red]", "x",
                               '\n');
    AnsiConsole plain(false);
    EXPECT_EQ(print_format(plain, "%d%s|%Lf%s|%c%s", 7, "x", 1.5L, "y", 'c', "z"), 0);
    EXPECT_EQ(plain.output(), "7x|1.500000y|cz");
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

TEST(PrintFormat, StopsAtAConversionTheLocaleCannotEncode) {
    // The tests run in the C locale, which encodes no character beyond
    // ASCII in glibc. MinGW's C library leaves out what it cannot encode
    // and reports success: there the result is what snprintf gives, which
    // the comparisons with vsnprintf cover.
    char probe[16];
    if (std::snprintf(probe, sizeof probe, "%ls", L"\u0416uk") >= 0) {
        GTEST_SKIP() << "this C library does not refuse a character that its C locale cannot encode";
    }
    RecordingConsole console;
    EXPECT_EQ(print_format(console, "[lred]a%sb%lsc[b]d%s[-]e", "[x]", L"\u0416uk", "not read"), EILSEQ);
    EXPECT_EQ(rendered(console), "<fore 0c>a[x]b<whole 07>");

    RecordingConsole character;
    // Conversions next to each other are formatted at once: none is out.
    EXPECT_EQ(print_format(character, "[b]%d%lc.", 1, static_cast<std::wint_t>(0x416)), EILSEQ);
    EXPECT_EQ(rendered(character), "<fore 0f><whole 07>");

    // print_colored formats such a format whole first, and prints nothing.
    RecordingConsole colored;
    EXPECT_EQ(print_colored(colored, "[lred]a%sb%lsc", "[x]", L"\u0416uk"), EILSEQ);
    EXPECT_TRUE(colored.events.empty());

    EXPECT_EQ(print_format(character, "%ls", L"ascii is fine"), 0);

    // Nothing after a refused conversion is printed: not the plain %s that
    // follows it either.
    RecordingConsole then_string;
    EXPECT_EQ(print_format(then_string, "[lred]%lc%s|\n", static_cast<std::wint_t>(0x416), "after"), EILSEQ);
    EXPECT_EQ(rendered(then_string), "<fore 0c><whole 07>");
    RecordingConsole colored_then_string;
    EXPECT_EQ(print_colored(colored_then_string, "%s%lc%s|\n", "[red]", static_cast<std::wint_t>(0x416), "after"),
              EILSEQ);
    EXPECT_TRUE(colored_then_string.events.empty());
}

// Each printed with print and print_colored, on no terminal, as a stream and
// all as it comes: what snprintf gives, with codes left out.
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
        // Starred precisions in runs that other arguments follow.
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

TEST(PrintFormat, PrintsNothingOfAPatternThatTheCLibraryRefuses) {
    // The pattern so far holds a conversion that the C library refuses, and
    // its painter holds back a line end under a background: neither that
    // line end nor a color goes out.
    char probe[16];
    if (std::snprintf(probe, sizeof probe, "%ls", L"\u0416") >= 0) {
        GTEST_SKIP() << "this C library does not refuse a character that its C locale cannot encode";
    }
    PatternConsole pattern(true);
    PatternPainter painter(pattern);
    painter.act_on({CodeAction::background, 4});
    painter.text("%ls\n", 4);
    const char* const rest = "%s";
    Pieces pieces;
    pieces.push_back({rest, rest + 2, false, {}, ArgumentKind::string, false, false});
    const std::wstring refused = L"\u0416";
    const char* const after = "x";
    AnsiConsole console(true);
    EXPECT_EQ(print_pattern_and_rest(console, painter, rest, pieces, after, refused.c_str()), EILSEQ);
    EXPECT_EQ(console.output(), "");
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
}

}  // namespace
}  // namespace kolrix::detail
