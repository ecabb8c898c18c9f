// The colored print routine.
#pragma once

#include <cstdarg>
#include <string_view>

#include <kolrix/kolrix.h>

#include "console/console.h"

// The routine on a given console. The public functions of <kolrix/kolrix.h>
// choose the console for a stream and come through here.
namespace kolrix::detail {

// Formats in the printf manner and writes the result with write_colored.
// Codes are recognised in the formatted text, so they may come from the
// format or from its arguments alike. Nothing of the text is cut. Returns 0,
// or the error number when the C library refuses a conversion (EILSEQ,
// EOVERFLOW) or memory runs out (ENOMEM); then nothing is written.
//
// The program itself does not come through here: it hands its joined text
// straight to write_colored, which gives the same output without a
// formatting pass. A change to how text and codes are printed belongs in
// write_colored.
int print_colored(Console& console, const char* format, ...) KOLRIX_CHECK_PRINTF(2, 3);
int vprint_colored(Console& console, const char* format, std::va_list arguments);

// Writes `text` to the console, turning each bracketed code into a color
// change, and leaves the console with the attributes it had at the start.
//
// Plain text between codes goes out as one write in the colors in force. A
// code runs from '[' to the next ']' or to the end of the text; codes do not
// nest. Recognised codes vanish, "[]" is silent, and anything else is written
// exactly as typed, brackets included.
void write_colored(Console& console, std::string_view text);

}  // namespace kolrix::detail
