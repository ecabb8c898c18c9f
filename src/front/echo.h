// Turning the command line into the one text that is printed.
#pragma once

#include <cstddef>
#include <string>

#include "console/console.h"

namespace kolrix {

struct AssembledText {
    std::string text;
    std::size_t skip;  // leading bytes not printed: 1 for a leading '>'

    const char* printed() const { return text.c_str() + skip; }
};

// Joins arguments 1 to argc-1 with single spaces, bytes unchanged. A '>' as
// the text's first byte is dropped and suppresses the line end; any other
// text, the empty one included, gets a line feed.
AssembledText assemble_text(int argc, const char* const* argv);

// Prints the assembled arguments on the console, codes applied.
void echo_arguments(Console& console, int argc, const char* const* argv);

}  // namespace kolrix
