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

// What write_colored prints for `text` on a terminal, or plain.
std::string colored_text(const std::string& text, bool terminal) {
    AnsiConsole console(terminal);
    write_colored(console, text);
    return std::string(console.output());
}

// The rewritten format handed to vsnprintf gives what print gives as it
// comes, on a terminal (the final restore before a trailing line end) and
// plain.
void expect_rewritten_like_printed(const char* format, std::va_list arguments) {
    for (const bool attached : {false, true}) {
        AnsiConsole printed(attached);
        std::va_list copy;
        va_copy(copy, arguments);
        EXPECT_EQ(vprint_format(printed, format, copy), 0);
        va_end(copy);
        printed.restore_before_line_end();
        AnsiConsole rewritten(attached);
        ASSERT_TRUE(rewrite_format(format, rewritten, nullptr).complete);
        va_copy(copy, arguments);
        EXPECT_EQ(vformatted(rewritten.output_data(), copy), printed.output()) << (attached ? "attached" : "plain");
        va_end(copy);
    }
}

void expect_rewritten_like_printed(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    expect_rewritten_like_printed(format, arguments);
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
    va_copy(copy, arguments);
    EXPECT_EQ(vprint_format(plain, format, copy), 0);
    va_end(copy);
    EXPECT_EQ(plain.output(), expected);

    const std::string colored = "[lred]" + std::string(format) + "[-]!";
    AnsiConsole terminal(true);
    va_copy(copy, arguments);
    EXPECT_EQ(vprint_format(terminal, colored.c_str(), copy), 0);
    va_end(copy);
    EXPECT_EQ(terminal.output(), "\x1b[91m" + expected + "\x1b[39m!");

    for (const bool attached : {false, true}) {
        AnsiConsole console(attached);
        va_copy(copy, arguments);
        EXPECT_EQ(vprint_colored(console, format, copy), 0);
        va_end(copy);
        EXPECT_EQ(console.output(), colored_text(expected, attached));
    }
    expect_rewritten_like_printed(colored.c_str(), arguments);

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
        unsigned char flags;
        int width;
        bool width_argument;
        int precision;
        bool precision_argument;
        Length length;
        char type;
        std::size_t size;
    };
    constexpr unsigned char all_flags = flag_left | flag_sign | flag_space | flag_alternate | flag_zero | flag_grouping;
    const Case cases[] = {
        {"%d", 0, -1, false, -1, false, Length::none, 'd', 2},
        {"%%d", 0, -1, false, -1, false, Length::none, '%', 2},
        {"%-+ #0'12.5lld]", all_flags, 12, false, 5, false, Length::ll, 'd', 14},
        {"%--00-12s", flag_left | flag_zero, 12, false, -1, false, Length::none, 's', 9},
        {"%*.*hhx", 0, -1, true, -1, true, Length::hh, 'x', 7},
        {"%.f", 0, -1, false, 0, false, Length::none, 'f', 3},
        {"%.007Lg", 0, -1, false, 7, false, Length::L, 'g', 7},
        {"%2147483647.2147483647jd", 0, INT_MAX, false, INT_MAX, false, Length::j, 'd', 24},
        {"%hd%ld", 0, -1, false, -1, false, Length::h, 'd', 3},
        {"%zu", 0, -1, false, -1, false, Length::z, 'u', 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        Conversion conversion;
        ASSERT_TRUE(parse_conversion(test.text, conversion));
        EXPECT_EQ(conversion.flags, test.flags);
        EXPECT_EQ(conversion.width, test.width);
        EXPECT_EQ(conversion.width_argument, test.width_argument);
        EXPECT_EQ(conversion.precision, test.precision);
        EXPECT_EQ(conversion.precision_argument, test.precision_argument);
        EXPECT_EQ(conversion.length, test.length);
        EXPECT_EQ(conversion.type, test.type);
        EXPECT_EQ(conversion.size, test.size);
    }
    // A letter alone, read from a table, is what the longer reading makes of
    // it, and takes the same argument.
    for (int byte = 1; byte < 256; ++byte) {
        const unsigned char alone = letters.alone[byte];
        if (alone == 0) {
            continue;
        }
        const char text[] = {'%', static_cast<char>(byte), '\0'};
        SCOPED_TRACE(text);
        Conversion conversion;
        ASSERT_TRUE(parse_longer_conversion(text, conversion));
        EXPECT_EQ(conversion.size, 2u);
        ArgumentKind kinds[3];
        ASSERT_EQ(argument_kinds(conversion, kinds), 1u);
        EXPECT_EQ(static_cast<int>(kinds[0]) + 1, alone);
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
        EXPECT_FALSE(check_format(format).parsed);
    }
}

// The console's events as one text: the bytes written, and each attribute
// change as <kind word>.
std::string rendered(const RecordingConsole& console) {
    static const char* const changes[] = {"whole", "fore", "back"};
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

TEST(PrintFormat, RewritesWhatItPrintsAsItComes) {
    // A bracket pair that holds a conversion is printed as typed to its ']',
    // codes inside it included.
    expect_rewritten_like_printed("[%d[red]x [%d [red] x[b]\n", 5, 6);
    expect_rewritten_like_printed("[lred]%s[-] [%s] [[b]] [] [nocode] %c[lgreen", "[red]", "x", '[');
    expect_rewritten_like_printed("[bluebg]%Lf %d %s\n", 1.5L, 7, "after a long double");
    expect_rewritten_like_printed("[b]%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %s", 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                  10, 11, 12, 13, 14, 15, 16, 17, "more than the noted arguments");
    AnsiConsole plain(false);
    EXPECT_EQ(print_format(plain, "%d%s|%Lf%s|%c%s", 7, "x", 1.5L, "y", 'c', "z"), 0);
    EXPECT_EQ(plain.output(), "7x|1.500000y|cz");
}

TEST(PrintFormat, ColorsOnlyTheFormatsCodesOnATerminal) {
    AnsiConsole terminal(true);
    EXPECT_EQ(print_format(terminal, "[lred]%s[-] %s [b]%d/%d[%d]%c\n", "[red]", "[b][-][", 1, 3, 7, '['), 0);
    EXPECT_EQ(terminal.output(), "\x1b[91m[red]\x1b[39m [b][-][ \x1b[97m1/3[7][\n\x1b[39m");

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
}

}  // namespace
}  // namespace kolrix::detail
