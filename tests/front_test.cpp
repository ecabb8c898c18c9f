/*
 * Checks the program's front end in process, with no real console: how the words are joined into
 * one text, what echoing them sends to a console, and when and how the help is given. Arguments
 * lays the words out as main would get them, for assemble_text, echo_arguments and
 * is_help_request. Echoing is judged by the events that a RecordingConsole keeps, so the order of
 * texts and color changes counts too. The help goes to a temporary file and is read back from
 * there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "front/echo.h"
#include "front/help.h"
#include "recording_console.h"

namespace kolrix::detail {
namespace {

using testing::Event;
using testing::fore;
using testing::RecordingConsole;
using testing::text;
using testing::whole;

// An argument vector whose argument 0 names the program.
struct Arguments {
    // The words are moved in before a pointer is taken, and the loop reads words_, not the emptied
    // parameter: the pointers must lead into the strings kept here.
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
        pointers_.push_back("kolrix");
        for (const std::string& word : words_) {
            pointers_.push_back(word.c_str());
        }
        // The null pointer ends the vector as in main, and argc() leaves it out: for the words a
        // and b there are four pointers and argc() is 3.
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(pointers_.size()) - 1; }
    const char* const* argv() const { return pointers_.data(); }

private:
    // Owns the characters that pointers_ leads to, so it must not change after construction; a
    // copy of the struct would still point into the original's strings.
    std::vector<std::string> words_;
    std::vector<const char*> pointers_;
};

TEST(AssembleText, JoinsWithSpacesAndDecidesTheLineEnd) {
    struct Case {
        std::vector<std::string> words;
        const char* printed;
    };
    // One '>' at the very start is dropped and takes the line end with it: ">>x" gives ">x", and
    // ">" before "x" leaves an empty word, then the joining space. A '>' in a later word is plain
    // text, and empty words still get their spaces.
    const Case cases[] = {
        {{}, "\n"},
        {{""}, "\n"},
        {{">"}, ""},
        {{">", "x"}, " x"},
        {{">>x"}, ">x"},
        {{"a", ">b"}, "a >b\n"},
        {{"a", "", "b"}, "a  b\n"},
        {{"", "x"}, " x\n"},
        {{" two  spaces ", "\t"}, " two  spaces  \t\n"},
        {{"httpd:", "[lgreen]restarting"}, "httpd: [lgreen]restarting\n"},
    };
    for (const Case& test : cases) {
        const Arguments arguments(test.words);
        SCOPED_TRACE(::testing::PrintToString(test.words));
        EXPECT_EQ(assemble_text(arguments.argc(), arguments.argv()).printed(), test.printed);
    }
    // The line end is the caller's: CR LF for Windows files and pipes.
    const Arguments line({"[red]a", "b\n"});
    // The word's own line feed stays as it is; only the appended line end is CR LF.
    EXPECT_EQ(assemble_text(line.argc(), line.argv(), "\r\n").printed(), "[red]a b\n\r\n");
    const Arguments no_line_end({">a"});
    EXPECT_EQ(assemble_text(no_line_end.argc(), no_line_end.argv(), "\r\n").printed(), "a");
}

// A fresh console for every call, so that the events are those of this one echo.
std::vector<Event> echoed(std::vector<std::string> words) {
    const Arguments arguments(std::move(words));
    RecordingConsole console;
    echo_arguments(console, arguments.argc(), arguments.argv());
    return console.events;
}

// The restore, whole(0x07), comes before the line end where there is one, and last where '>' has
// dropped it.
TEST(EchoArguments, PrintsTheTextWithItsCodes) {
    EXPECT_EQ(echoed({"httpd:", "[lgreen]restarting"}),
              (std::vector<Event>{text("httpd: "), fore(0x0A), text("restarting"), whole(0x07), text("\n")}));
    EXPECT_EQ(echoed({">", "[red]x"}), (std::vector<Event>{text(" "), fore(0x04), text("x"), whole(0x07)}));
}

// With no color set, the line end stays in the one text event and the restore follows it.
TEST(EchoArguments, PrintsPercentSignsAsTyped) {
    EXPECT_EQ(echoed({"100%", "%s", "%n", "%d%%", "%-5.3lf", "%"}),
              (std::vector<Event>{text("100% %s %n %d%% %-5.3lf %\n"), whole(0x07)}));
}

TEST(Help, AnswersOnlyTheFiveSwitchesAsFirstArgument) {
    const std::vector<std::string> switches[] = {
        {"/?"}, {"/h"}, {"-?"}, {"-h"}, {"--help"}, {"/?", "more", "[red]words"},
    };
    for (const auto& words : switches) {
        const Arguments arguments(words);
        EXPECT_TRUE(is_help_request(arguments.argc(), arguments.argv())) << words[0];
    }
    // The switch must match whole and in its exact case, and "/?" counts for nothing after another
    // word.
    const std::vector<std::string> near_misses[] = {
        {},        {""},      {"/H"},   {"-H"},  {"--HELP"}, {"/? "},     {" -h"},
        {"-help"}, {"/help"}, {"help"}, {"--h"}, {"-"},      {"x", "/?"},
    };
    for (const auto& words : near_misses) {
        const Arguments arguments(words);
        // Prints the whole list, since the first one is empty and has no words[0].
        EXPECT_FALSE(is_help_request(arguments.argc(), arguments.argv())) << ::testing::PrintToString(words);
    }
}

TEST(Help, DropsThePadSpaceOfAOneDigitDay) {
    EXPECT_STREQ(help_date("Feb  1 2023").text, "Feb 1 2023");
    EXPECT_STREQ(help_date("Sep  9 2024").text, "Sep 9 2024");
    EXPECT_STREQ(help_date("Dec 16 2026").text, "Dec 16 2026");
}

TEST(Help, WritesTheTwentyFourLines) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    write_help(stream);
    std::rewind(stream);
    std::string written;
    // An int, so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(stream)) != EOF;) {
        written += static_cast<char>(c);
    }
    std::fclose(stream);

    // Without a line feed, npos + 1 wraps to 0, so the first line is empty and the pattern below
    // fails.
    const std::string first_line = written.substr(0, written.find('\n') + 1);
    // The date is matched by its form alone, with a single space before a day that has no leading
    // zero.
    EXPECT_TRUE(std::regex_match(first_line, std::regex("kolrix -zul, [A-Z][a-z][a-z] [1-9][0-9]? [0-9]{4}\n")))
        << first_line;
    EXPECT_EQ(written.substr(first_line.size()),
              "\n"
              "Simple 'echo' replacement with color support\n"
              "\n"
              "Usage: kolrix \"whatever [h]text [-]you like [green]using colors [-]or not\n"
              "\n"
              "Color codes:\n"
              "  [-] [b] [h] [d] - default, bold, highlight, dimmed\n"
              "  [e] [s] [w] - error, success, warning\n"
              "  [he] [hs] - highlighted error, highlighted success\n"
              "  [blink] [noblink] - depending on os\n"
              "  [black] [blue] [green] [cyan] [red] [magenta] [brown] [yellow] [white]\n"
              "  [lgrey] [dgrey] [lblue] [lgreen] [lcyan] [lred] [lmagenta]\n"
              "\n"
              "  and all of the above with a 'bg' suffix to set the\n"
              "  background color, eg. [bluebg]\n"
              "\n"
              "Examples:\n"
              "  kolrix [b][bluebg]Hello, [yellow]world [b]...\n"
              "  kolrix httpd: [lgreen]restarting\n"
              "  kolrix [lred]error: [-]file could not be found\n"
              "\n"
              "For updates visit " KOLRIX_HOMEPAGE
              "\n"
              "\n");
}

}  // namespace
}  // namespace kolrix::detail
