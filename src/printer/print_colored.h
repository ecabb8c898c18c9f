// The colored print routine.
#pragma once

#include <string_view>

#include "console/console.h"

#if defined(__GNUC__)
#define KOLRIX_PRINTF_FORMAT(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define KOLRIX_PRINTF_FORMAT(format_index, first_argument)
#endif

namespace kolrix {

// Formats in the printf manner and writes the result with write_colored.
// Codes are recognised in the formatted text, so they may come from the
// format or from its arguments alike. Nothing of the text is cut.
//
// The program itself does not come through here: it hands its joined text
// straight to write_colored, which gives the same output without a
// formatting pass. A change to how text and codes are printed belongs in
// write_colored.
void print_colored(Console& console, const char* format, ...) KOLRIX_PRINTF_FORMAT(2, 3);

// Writes `text` to the console, turning each bracketed code into a color
// change, and leaves the console with the attributes it had at the start.
//
// Plain text between codes goes out as one write in the colors in force. A
// code runs from '[' to the next ']' or to the end of the text; codes do not
// nest. Recognised codes vanish, "[]" is silent, and anything else is written
// exactly as typed, brackets included.
void write_colored(Console& console, std::string_view text);

}  // namespace kolrix
