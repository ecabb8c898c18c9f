// The help screen.
#pragma once

#include <cstdio>

namespace kolrix {

// True when the first argument is exactly "/?", "/h", "-?", "-h" or "--help".
// Later arguments are never looked at.
bool is_help_request(int argc, const char* const* argv);

// Writes the help text, flushing the stream after every line.
void write_help(std::FILE* stream);

}  // namespace kolrix
