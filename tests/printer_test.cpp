#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include <string>
#include <vector>

#include "format_calls.h"
#include "line_ends.h"
#include "printer/code_scanner.h"
#include "printer/color_codes.h"
#include "recording_console.h"

namespace kolrix::detail {
namespace {

using testing::back;
using testing::Event;
using testing::fore;
using testing::line_end;
using testing::print_colored;
using testing::RecordingConsole;
using testing::resumed;
using testing::text;
using testing::whole;

// What the program's print routine asks of the console for `line`.
std::vector<Event> printed(const std::string& line, Attributes saved = 0x07) {
    RecordingConsole console(saved);
    paint_text(console, line);
    return console.events;
}

TEST(PrintColored, DrivesTheConsoleInTextOrder) {
    struct Case {
        const char* line;
        std::vector<Event> expected;
    };
    const Case cases[] = {
        {"no codes at all", {text("no codes at all"), whole(0x07)}},
        {"[lred]error: [-]file could not be found",
         {fore(0x0C), text("error: "), whole(0x07), text("file could not be found"), whole(0x07)}},
        {"[b][bluebg]Hello, [yellow]world [b]...",
         {fore(0x0F), back(0x1F), text("Hello, "), fore(0x1E), text("world "), fore(0x1F), text("..."), whole(0x07)}},
        {"httpd: [lgreen]restarting\n", {text("httpd: "), fore(0x0A), text("restarting"), whole(0x07), text("\n")}},
        {"[def]x[red]y[def]", {whole(0x07), text("x"), fore(0x04), text("y"), whole(0x07), whole(0x07)}},
        // blink only matters for the next foreground, and noblink never clears 0x80
        {"[blink][green]", {fore(0x82), whole(0x07)}},
        {"[blink]x[noblink][red][noblink][green]", {text("x"), fore(0x04), fore(0x02), whole(0x07)}},
        {"[blink][red][noblink][green]", {fore(0x84), fore(0x82), whole(0x07)}},
        {"[bluebg][yellow]", {back(0x17), fore(0x1E), whole(0x07)}},
        {"[bbg][dbg][hsbg]", {back(0xF7), back(0x87), back(0xA7), whole(0x07)}},
        {"[purple][magenta][lgray][lgrey][dgray][lpurple]",
         {fore(0x05), fore(0x05), fore(0x07), fore(0x07), fore(0x08), fore(0x0D), whole(0x07)}},
        // unrecognised codes are echoed at once, in the colors in force
        {"[red][RED]x", {fore(0x04), text("[RED]"), text("x"), whole(0x07)}},
        {"a[ red]b[bg][-bg][defbg][blinkbg][noblinkbg]",
         {text("a"), text("[ red]"), text("b"), text("[bg]"), text("[-bg]"), text("[defbg]"), text("[blinkbg]"),
          text("[noblinkbg]"), whole(0x07)}},
        {"[[red]x", {text("[[red]"), text("x"), whole(0x07)}},
        {"a[]b", {text("a"), text("b"), whole(0x07)}},
        {"]a]b]", {text("]a]b]"), whole(0x07)}},
        // an unterminated code runs to the end of the text
        {"x[red", {text("x"), fore(0x04), whole(0x07)}},
        {"x[red\n", {text("x"), text("[red\n"), whole(0x07)}},
        {"x[", {text("x"), text("["), whole(0x07)}},
        {"x[[", {text("x"), text("[["), whole(0x07)}},
        {"", {whole(0x07)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(printed(test.line), test.expected);
    }
}

TEST(PrintColored, RestoresTheSavedWordWithItsHighFlags) {
    EXPECT_EQ(printed("[bluebg]x[-]y", 0x800F),
              (std::vector<Event>{back(0x1F), text("x"), whole(0x800F), text("y"), whole(0x800F)}));
}

// Every row of the table, whatever names it has now: the index built at
// compile time must find each one in both forms and nothing near it.
TEST(PrintColored, KnowsEveryColorNameInBothForms) {
    for (const ColorCode* row = color_codes; row->name != nullptr; ++row) {
        SCOPED_TRACE(row->name);
        const std::string code = row->name;
        EXPECT_EQ(printed("[" + code + "]"), (std::vector<Event>{fore(row->value), whole(0x07)}));
        EXPECT_EQ(printed("[" + code + "bg]"),
                  (std::vector<Event>{back(static_cast<Attributes>(row->value << 4 | 0x07)), whole(0x07)}));
        std::string capitals = code;
        for (char& c : capitals) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(decode_code(capitals).action, CodeAction::unrecognised);
        // Nor is the name with any one byte changed: names are told apart
        // by every byte.
        for (std::size_t at = 0; at < code.size(); ++at) {
            std::string changed = code;
            changed[at] = '#';
            EXPECT_EQ(decode_code(changed).action, CodeAction::unrecognised) << changed;
        }
    }
}

// The names and colors kolrix has always had, written out apart from the
// table, so that a row changed or lost by mistake fails; a name added to the
// table needs no line here.
TEST(PrintColored, KeepsItsFormerNamesAndTheirColors) {
    const struct {
        const char* name;
        ColorIndex index;
    } names[] = {
        {"b", 15},     {"h", 14},    {"d", 8},         {"e", 4},        {"le", 12},     {"he", 12},
        {"s", 2},      {"ls", 10},   {"hs", 10},       {"w", 6},        {"black", 0},   {"blue", 1},
        {"green", 2},  {"cyan", 3},  {"red", 4},       {"magenta", 5},  {"purple", 5},  {"brown", 6},
        {"lgrey", 7},  {"lgray", 7}, {"dgrey", 8},     {"dgray", 8},    {"lblue", 9},   {"lgreen", 10},
        {"lcyan", 11}, {"lred", 12}, {"lmagenta", 13}, {"lpurple", 13}, {"yellow", 14}, {"white", 15},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.name);
        const CodeMeaning foreground = decode_code(name.name);
        EXPECT_EQ(foreground.action, CodeAction::foreground);
        EXPECT_EQ(foreground.index, name.index);
        const CodeMeaning background = decode_code(std::string(name.name) + "bg");
        EXPECT_EQ(background.action, CodeAction::background);
        EXPECT_EQ(background.index, name.index);
    }
}

TEST(PrintColored, WithoutAConsoleWritesThePlainText) {
    // Nor are colors set on a console whose colors could not be read at the
    // start, since they could not be put back.
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "unreadable" : "detached");
        RecordingConsole console(0x07, attached, false);
        paint_text(console, "[lred]error: [-]file [RED] [blink]x[");
        EXPECT_EQ(console.events,
                  (std::vector<Event>{text("error: "), text("file "), text("[RED]"), text(" "), text("x"), text("[")}));
        // A library call, recorded to be done at its end: one write.
        RecordingConsole formatted(0x07, attached, false);
        print_colored(formatted, "[lred]error: [-]%s [blink]x[", "file");
        EXPECT_EQ(formatted.events, (std::vector<Event>{text("error: file x[")}));
    }
}

TEST(PrintColored, KeepsEveryByteOfLongTexts) {
    // Formatted texts around the size of the first format buffer, and far
    // beyond it.
    for (const std::size_t size : {1023, 1024, 1025, 100000}) {
        SCOPED_TRACE(size);
        std::string line;
        while (line.size() < size) {
            line += "[lgreen]0123456789 %s [nocode] ";
        }
        line.resize(size - 5);
        line += "tail\n";
        RecordingConsole console;
        print_colored(console, "%s", line.c_str());

        for (std::size_t at = 0; (at = line.find("[lgreen]", at)) != std::string::npos;) {
            line.erase(at, 8);
        }
        EXPECT_EQ(console.written(), line);
        // The colors go back before the final line end.
        ASSERT_GE(console.events.size(), 2u);
        EXPECT_EQ(console.events[console.events.size() - 2], whole(0x07));
        EXPECT_EQ(console.events.back(), text("\n"));
    }
}

TEST(PrintColored, PassesZeroBytesThrough) {
    using namespace std::string_literals;
    RecordingConsole console;
    paint_text(console, "a\0[red]b\0[b\0]"s);
    EXPECT_EQ(console.events,
              (std::vector<Event>{text("a\0"s), fore(0x04), text("b\0"s), text("[b\0]"s), whole(0x07)}));
}

TEST(PrintColored, FormatsItsArguments) {
    // On a console driven by its own calls, a run of text between two color
    // changes is one write, however many pieces it was formatted in.
    RecordingConsole console;
    print_colored(console, "[%s]%d%%%c[RED]", "red", 42, 'x');
    EXPECT_EQ(console.events, (std::vector<Event>{fore(0x04), text("42%x[RED]"), whole(0x07)}));
}

// No line end goes out while a code's background is in force: a terminal,
// and the Windows console, fill the line that a line end scrolls in with the
// background in force then.
TEST(PrintColored, WritesLineEndsInTheConsolesOwnColors) {
    const char* const texts[] = {
        "[redbg]error\n",
        "[blink][red]x\n",
        "[blackbg]x\n",
        "[yellowbg]a\nb",
        "[redbg]a\nb\n\nc[-]d\n",
        "[redbg]a [h\n",
        "[red]x\ny\n",
        "[redbg]a\r\nb\r\n",
        "[redbg]a\rb\n\r",
        "[lgreenbg]\n\n",
        "[bluebg][yellow]a\n[b]b\n[-]c\n",
        "[redbg]a\n[bluebg]\n[-]\n",
        "\n[redbg]\n",
        "[b]a\r\r[lpurple]\n",
        // The colors in force come back after two line ends, before a code
        // that changes one of them, and not after [-].
        "[bluebg]a\n\n[redbg]b",
        "[bluebg]a\n\n[-][red]b",
        "[redbg]a\r[blink]\nb",
        "[redbg]a\r[noblink]\nb",
        // Blink brightens the background: a foreground after it is a
        // background too.
        "[blink][red]a\nb",
        "x\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        AnsiConsole terminal(true);
        paint_text(terminal, text);
        EXPECT_EQ(testing::terminal_line_end_fault(terminal.output(), text), "");
        for (const Attributes start : {Attributes{0x07}, Attributes{0x8F1E}}) {
            RecordingConsole console(start);
            paint_text(console, text);
            EXPECT_EQ(testing::console_line_end_fault(console, start, text), "") << std::hex << start;
        }
    }
}

// The judge of line ends that the tests above use: outputs written by hand,
// right and wrong, for the terminal.
TEST(LineEndJudge, TellsRightOutputsFromWrongOnes) {
    const struct {
        const char* text;
        const char* output;
        bool right;
    } cases[] = {
        {"[redbg]a\nb", "\x1b[41ma\x1b[49m\n\x1b[41mb\x1b[49m", true},
        {"[redbg]a\nb", "\x1b[41ma\nb\x1b[49m", false},
        {"[redbg]a\nb", "\x1b[41ma\x1b[49m\nb", false},
        {"[redbg]a\r\nb", "\x1b[41ma\r\x1b[49m\n\x1b[41mb\x1b[49m", false},
        // Under a background both colors go back, the foreground too.
        {"[red][bluebg]a\nb", "\x1b[31m\x1b[44ma\x1b[49m\n\x1b[44mb\x1b[39;49m", false},
        // A foreground alone shows nothing on a line end.
        {"[red]a\nb", "\x1b[31ma\nb\x1b[39m", true},
        {"[red]a\n[-]", "\x1b[31ma\n\x1b[39m", true},
        {"[red]a", "\x1b[31ma", false},
        {"[redbg]a", "\x1b[41ma\x1b[39m", false},
        // A line end where the text has none.
        {"a\vb", "a\nb", false},
        {"[redbg]a\vb", "\x1b[41ma\x1b[49m\n\x1b[41mb\x1b[49m", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.output);
        EXPECT_EQ(testing::terminal_line_end_fault(test.output, test.text).empty(), test.right);
    }
}

TEST(PrintColored, PutsTheStartingColorsBackForALineEnd) {
    // On the Windows console the saved word goes back whole, so that its
    // flags (reverse video) cannot fill the new line either; the word in
    // force comes back before the next shown byte. The final restore comes
    // before the final line end, whatever the codes.
    const struct {
        const char* text;
        std::vector<Event> events;
    } cases[] = {
        {"[redbg]a\nb\n",
         {back(0x4F), text("a"), line_end(0x401F), text("\n"), resumed(0x4F), text("b"), whole(0x401F), text("\n")}},
        {"[red]a\nb\n", {fore(0x14), text("a\nb"), whole(0x401F), text("\n")}},
        {"[bluebg]a\r\n\r\n[-]b\n",
         {back(0x1F), text("a"), line_end(0x401F), text("\r\n"), text("\r\n"), whole(0x401F), text("b\n"),
          whole(0x401F)}},
        {"a\nb\n", {text("a\nb\n"), whole(0x401F)}},
        // A vertical tab or a form feed is no line end.
        {"[redbg]a\vb\fc\n", {back(0x4F), text("a\vb\fc"), whole(0x401F), text("\n")}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        RecordingConsole console(0x401F);
        paint_text(console, test.text);
        EXPECT_EQ(console.events, test.events);
    }
    // A line end cut between two pieces is still one, and the final one.
    for (const char* first : {"[redbg]a\r", "[redbg]a"}) {
        SCOPED_TRACE(first);
        const std::string rest = std::string(first).back() == '\r' ? "\n" : "\r\n";
        RecordingConsole whole_text(0x401F);
        paint_text(whole_text, std::string(first) + rest);
        RecordingConsole pieces(0x401F);
        Painter painter(pieces);
        CodeScanner<Painter> scanner(painter);
        scanner.scan(first, std::strlen(first), false);
        scanner.scan(rest.data(), rest.size(), true);
        painter.finish();
        EXPECT_EQ(pieces.events, whole_text.events);
        EXPECT_EQ(pieces.events.back(), text("\r\n"));
    }
    // On a terminal, the colors go back to the terminal's own for the line
    // end and come back after it, each channel sent only where a code set it.
    AnsiConsole terminal(true);
    paint_text(terminal, "[red][bluebg]a\nb\n");
    EXPECT_EQ(terminal.output(), "\x1b[31m\x1b[44ma\x1b[39;49m\n\x1b[31;44mb\x1b[39;49m\n");
    AnsiConsole black(true);
    paint_text(black, "[blackbg]a\nb");
    EXPECT_EQ(black.output(), "\x1b[40ma\x1b[49m\n\x1b[40mb\x1b[49m");
}

}  // namespace
}  // namespace kolrix::detail
