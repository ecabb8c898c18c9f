// The help screen.
#pragma once

#include <cstdio>

namespace kolrix::detail {

// True when the first argument is exactly "/?", "/h", "-?", "-h" or "--help".
// Later arguments are never looked at.
bool is_help_request(int argc, const char* const* argv);

// The build date as the help's first line shows it, "Feb 21 2023", from the
// compiler's __DATE__, which pads a one-digit day with a space ("Feb  1 2023"
// becomes "Feb 1 2023").
struct HelpDate {
    char text[12];
};
HelpDate help_date(const char* compiler_date);

// Writes the help text, flushing the stream after every line.
void write_help(std::FILE* stream);

}  // namespace kolrix::detail
