/*
 * Compares the first argument with a fixed list of switches and, separately, writes the help
 * screen to a C stream. The screen's first line ends in the reformatted compile date, the rest
 * comes from a constant table, and the end of each line goes through one routine that adds the
 * newline and flushes.
 */
#include "front/help.h"

#include <cstring>

// KOLRIX_HOMEPAGE, the maker's address on the last line, is a build setting.

namespace kolrix::detail {
namespace {

const char* const help_switches[] = {"/?", "/h", "-?", "-h", "--help"};

// Everything after the first line, whose date is set at build time.
const char* const help_lines[] = {
    "",
    "Simple 'echo' replacement with color support",
    "",
    "Usage: kolrix \"whatever [h]text [-]you like [green]using colors [-]or not",
    "",
    "Color codes:",
    "  [-] [b] [h] [d] - default, bold, highlight, dimmed",
    "  [e] [s] [w] - error, success, warning",
    "  [he] [hs] - highlighted error, highlighted success",
    "  [blink] [noblink] - depending on os",
    "  [black] [blue] [green] [cyan] [red] [magenta] [brown] [yellow] [white]",
    "  [lgrey] [dgrey] [lblue] [lgreen] [lcyan] [lred] [lmagenta]",
    "",
    "  and all of the above with a 'bg' suffix to set the",
    "  background color, eg. [bluebg]",
    "",
    "Examples:",
    "  kolrix [b][bluebg]Hello, [yellow]world [b]...",
    "  kolrix httpd: [lgreen]restarting",
    "  kolrix [lred]error: [-]file could not be found",
    "",
    ("For updates visit " KOLRIX_HOMEPAGE),
    "",
};

void write_line(std::FILE* stream, const char* line) {
    std::fputs(line, stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

bool is_help_request(int argc, const char* const* argv) {
    // With no arguments, argv[1] is the null pointer that ends argv, which strcmp must not be
    // given.
    if (argc < 2) {
        return false;
    }
    for (const char* help_switch : help_switches) {
        if (std::strcmp(argv[1], help_switch) == 0) {
            return true;
        }
    }
    return false;
}

HelpDate help_date(const char* compiler_date) {
    HelpDate date{};
    char* out = date.text;
    // Stops after 11 characters, so the last byte of the zeroed array stays the terminator even
    // for a longer input.
    for (const char* in = compiler_date; *in != '\0' && out != date.text + sizeof date.text - 1; ++in) {
        // Index 4 is the tens digit of the day: the space in "Feb  1 2023" is skipped, the '2' in
        // "Feb 21 2023" is kept.
        if (!(in == compiler_date + 4 && *in == ' ')) {
            *out++ = *in;
        }
    }
    return date;
}

void write_help(std::FILE* stream) {
    std::fputs("kolrix -zul, ", stream);
    write_line(stream, help_date(__DATE__).text);
    for (const char* line : help_lines) {
        write_line(stream, line);
    }
}

}  // namespace kolrix::detail
