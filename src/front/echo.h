// Turning the command line into the one text that is printed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"

namespace kolrix::detail {

struct AssembledText {
    std::string text;
    std::size_t skip;  // leading bytes not printed: 1 for a leading '>'

    // What is printed: the text from the skip count on.
    std::string_view printed() const { return std::string_view(text).substr(skip); }
};

// Joins arguments 1 to argc-1 with single spaces, bytes unchanged. A '>' as
// the text's first byte is dropped and suppresses the line end; any other
// text, the empty one included, gets `line_end`.
AssembledText assemble_text(int argc, const char* const* argv, std::string_view line_end = "\n");

// Prints the assembled arguments on the console, codes applied.
void echo_arguments(Console& console, int argc, const char* const* argv, std::string_view line_end = "\n");

}  // namespace kolrix::detail
