/*
 * Checks the color arithmetic, the escape sequences and the UTF-8 splitting that console output
 * rests on. The ConsoleOperations tests run the free functions on a RecordingConsole and compare
 * the events it logged, so they see attribute words rather than bytes. The AnsiConsole tests go
 * through the same functions but compare the bytes the console has gathered, attached or detached.
 * Most tests loop over a table of cases, each with a console of its own, so no color state carries
 * from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/ansi_console.h"
#include "console/utf8.h"
#include "recording_console.h"

namespace kolrix::detail {
namespace {

using testing::back;
using testing::fore;
using testing::RecordingConsole;
using testing::whole;

// One operation run on a console that starts with the word `current`; `expected` is the single
// change it must make, both its kind and its word.
struct ArithmeticCase {
    const char* what;
    Attributes current;
    std::function<bool(Console&)> operation;
    testing::Event expected;
};

// The foreground index sits in bits 0-3 and the background in bits 4-7. Foreground 12 on 0x1F
// swaps the low digit for 0x1C, and blink then sets 0x80, giving 0x9C. Background 14 on 0x1F gives
// 0xEF. A color change keeps only the low byte, so 0x800F with background 1 becomes 0x1F, while
// setting a whole word keeps the high bits.
TEST(ConsoleOperations, SetTheWordTheArithmeticGives) {
    const ArithmeticCase cases[] = {
        {"light red keeps the background", 0x1F, [](Console& c) { return set_foreground(c, 12, false); }, fore(0x1C)},
        {"blink adds 0x80", 0x1F, [](Console& c) { return set_foreground(c, 12, true); }, fore(0x9C)},
        {"no blink keeps 0x80", 0x9F, [](Console& c) { return set_foreground(c, 2, false); }, fore(0x92)},
        {"yellow background", 0x1F, [](Console& c) { return set_background(c, 14); }, back(0xEF)},
        {"black background clears 0x80", 0x4F, [](Console& c) { return set_background(c, 0); }, back(0x0F)},
        {"high flags dropped by a color", 0x800F, [](Console& c) { return set_background(c, 1); }, back(0x1F)},
        {"high flags dropped by a foreground", 0x80F1, [](Console& c) { return set_foreground(c, 2, false); },
         fore(0xF2)},
        {"a whole word keeps all 16 bits", 0x07, [](Console& c) { return set_console_attributes(c, 0x800F); },
         whole(0x800F)},
    };
    for (const ArithmeticCase& test : cases) {
        SCOPED_TRACE(test.what);
        RecordingConsole console(test.current);
        EXPECT_TRUE(test.operation(console));
        // An assertion that stops the test, because events[0] below must exist.
        ASSERT_EQ(console.events.size(), 1u);
        EXPECT_EQ(console.events[0], test.expected);
    }
}

TEST(ConsoleOperations, FailQuietlyWithoutAConsole) {
    RecordingConsole console(0x1F, false);
    // Starts nonzero, so that the check for 0 proves a failed read clears the word.
    Attributes word = 0x55;
    EXPECT_FALSE(get_console_attributes(console, word));
    EXPECT_EQ(word, 0);
    EXPECT_FALSE(set_foreground(console, 12, true));
    EXPECT_FALSE(set_background(console, 1));
    EXPECT_FALSE(set_console_attributes(console, 0x07));
    EXPECT_TRUE(console.events.empty());
}

// What an AnsiConsole outputs for a series of operations.
std::string ansi_output(const std::function<void(Console&)>& operations) {
    AnsiConsole console(true);
    operations(console);
    // Copied into a string because the console ends with this function.
    return std::string(console.output());
}

TEST(AnsiConsole, MapsEveryColorIndexToItsSgrNumber) {
    // Console indexes hold blue in bit 0 and red in bit 2, SGR numbers the reverse: index 1 is 34
    // and index 4 is 31. Indexes from 8 up use the bright range at 90.
    const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    for (ColorIndex index = 0; index < 16; ++index) {
        SCOPED_TRACE(index);
        const std::string fg = "\x1b[" + std::to_string(foreground[index]) + "m";
        // Background numbers lie 10 above the foreground ones: index 12 gives 91 and 101.
        const std::string bg = "\x1b[" + std::to_string(foreground[index] + 10) + "m";
        EXPECT_EQ(ansi_output([&](Console& c) { set_foreground(c, index, false); }), fg);
        EXPECT_EQ(ansi_output([&](Console& c) { set_background(c, index); }), bg);
    }
}

// The word starts as 0x07, which stands for the terminal's own colors until a color is set.
// Restoring it therefore sends 39 or 49, not 37 or 40, and only for the parts that were changed.
TEST(AnsiConsole, SendsExplicitColorsAndRestoresTheTerminalsOwn) {
    struct Case {
        const char* what;
        std::function<void(Console&)> operations;
        const char* expected;
    };
    const Case cases[] = {
        {"light grey and black are explicit",
         [](Console& c) {
             set_foreground(c, 7, false);
             set_background(c, 0);
         },
         "\x1b[37m\x1b[40m"},
        {"restore after a foreground resets only it",
         [](Console& c) {
             set_foreground(c, 12, false);
             c.write("x", 1);
             set_console_attributes(c, 0x07);
         },
         "\x1b[91mx\x1b[39m"},
        {"restore after both colors resets both in one sequence",
         [](Console& c) {
             set_background(c, 1);
             set_foreground(c, 14, false);
             set_console_attributes(c, 0x07);
         },
         "\x1b[44m\x1b[93m\x1b[39;49m"},
        {"restore of explicit light grey on black gives the defaults back",
         [](Console& c) {
             // Neither call alters the word, which stays 0x07, yet the restore must still send a
             // reset: whether a color was set explicitly counts apart from its value.
             set_foreground(c, 7, false);
             set_background(c, 0);
             set_console_attributes(c, 0x07);
         },
         "\x1b[37m\x1b[40m\x1b[39;49m"},
        {"blink brightens the background too", [](Console& c) { set_foreground(c, 4, true); }, "\x1b[31;100m"},
        {"a restore of what is shown sends nothing",
         [](Console& c) {
             c.write("plain", 5);
             set_console_attributes(c, 0x07);
         },
         "plain"},
        {"a repeated color sends nothing more",
         [](Console& c) {
             set_foreground(c, 2, false);
             set_foreground(c, 2, false);
         },
         "\x1b[32m"},
        {"a whole word other than the start-up one is explicit", [](Console& c) { set_console_attributes(c, 0x1E); },
         "\x1b[93;44m"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(ansi_output(test.operations), test.expected);
    }
}

TEST(AnsiConsole, DetachedKeepsTheTextAndRefusesColors) {
    AnsiConsole console(false);
    Attributes word = 1;
    EXPECT_FALSE(get_console_attributes(console, word));
    EXPECT_EQ(word, 0);
    EXPECT_FALSE(set_foreground(console, 12, false));
    EXPECT_FALSE(set_console_attributes(console, 0x07));
    // The explicit size carries the zero byte through; a length taken by strlen would stop after
    // the first letter.
    EXPECT_TRUE(write_console(console, "a\0b", 3));
    EXPECT_EQ(console.output(), std::string("a\0b", 3));
}

// A piece is at most `limit` bytes and backs up to the start of a character it would cut: with
// limit 3, the three-byte character after "a" does not fit, so the piece is 1. Where backing up
// would leave nothing, or finds only continuation bytes, the piece is the full limit, so a caller
// that loops still advances.
TEST(Utf8Piece, EndsBetweenCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t limit;
        std::size_t piece;
    };
    const Case cases[] = {
        {"short enough", "abc", 3, 3},
        {"plain bytes", "abcdef", 4, 4},
        {"before a two-byte character", "abc\xc3\xa9", 4, 3},
        {"after a two-byte character", "ab\xc3\xa9z", 4, 4},
        {"inside a three-byte character", "a\xe2\x9c\x93z", 3, 1},
        {"inside a four-byte character", "a\xf0\x9f\x98\x80z", 4, 1},
        {"a character that fills the limit", "\xf0\x9f\x98\x80z", 4, 4},
        {"a character larger than the limit", "\xf0\x9f\x98\x80z", 2, 2},
        {"a run of stray continuation bytes", "a\x80\x80\x80\x80\x80", 5, 5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(utf8_piece(test.text.data(), test.text.size(), test.limit), test.piece);
    }
}

}  // namespace
}  // namespace kolrix::detail
