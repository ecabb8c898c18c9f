// Printing in the printf manner on a console. The formatting is always the C
// library's own; what is decided here is where the codes are read: in the
// format alone (print) or in the formatted text (print_colored).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string_view>

#include "console/ansi_console.h"
#include "console/console.h"
#include "format/conversion.h"

namespace kolrix::detail {

// What a format asks of the printing, found by reading its conversions once.
struct FormatCheck {
    // Every conversion is one that parse_conversion takes.
    bool parsed = true;
    // It has a wide character or string (%lc, %ls), which the C library
    // refuses when the locale cannot encode what the argument holds.
    bool wide = false;
};

FormatCheck check_format(const char* format);

// print: prints `format` with its arguments on the console, the codes read
// from the format alone, as write_colored reads them. What each conversion
// produces goes out exactly as the C library formats it, brackets and all,
// in the colors that the format has set at that point. A bracket pair of the
// format that holds a '%' ("[%d/%d]", "[%s]", "[%%]") is never a code. The
// console is left with the attributes it had at the start.
//
// Returns 0 when everything was printed. EINVAL for a null format, or one
// that check_format does not find parsed: nothing reaches the console and no
// argument is read. Else the errno value of the C library's formatting that
// failed (EILSEQ, EOVERFLOW) or ENOMEM: the text before it has been written,
// nothing after it, and the console's attributes are put back all the same.
int vprint_format(Console& console, const char* format, std::va_list arguments);

// print_colored: formats in the printf manner and writes the result with
// write_colored, so codes may come from the format or from its arguments
// alike. Every conversion of the C library is taken; nothing is cut.
//
// Returns 0, EINVAL for a null format, or the errno value of a formatting
// that failed, or ENOMEM. A format that has a wide conversion, or one that
// check_format does not find parsed (positional arguments, the C library's
// own extensions), is formatted whole before anything is written, so that
// then a failure prints nothing.
int vprint_colored(Console& console, const char* format, std::va_list arguments);

// A format made ready to hand to the C library in one pass, as
// rewrite_format leaves it.
struct ReadyFormat {
    // The whole format was rewritten: every conversion is one that
    // parse_conversion takes and, when the arguments were given, the
    // formatted text will hold the format's codes and no others. For that
    // no argument may print a '[' (a ']' alone opens nothing), and no
    // bracket pair of the format (nor a '[' left open at its end) may hold a
    // '%'. Strings are looked at up to a length that a short line has; a
    // longer one, one with a precision (it may lack a zero byte) and
    // anything wide count as printing a '['.
    bool complete = false;
    // Where the format's last conversion starts in the rewritten text when
    // the format ends with a plain "%s" or "%c", whose line end the final
    // restore must go before; 0 (no conversion starts a colored text there)
    // otherwise.
    std::size_t last_conversion = 0;
};

// Writes `format` into `out` with its codes turned into escape sequences (or
// left out, when `out` is detached), the final restore before a trailing
// line end, and a zero byte: ready for the vprintf family. Reads the format
// once, and with it the arguments when given, taking them from `*arguments`
// (a copy of the caller's); stops where it finds the format cannot be
// complete.
ReadyFormat rewrite_format(const char* format, AnsiConsole& out, std::va_list* arguments);

// The argument that a ready format's final plain "%s" or "%c", at `last` in
// the rewritten text `rewritten`, prints, when it ends with a line end; else
// an empty text. `character` holds what a "%c" prints.
std::string_view last_argument_line(const char* rewritten, std::size_t last, std::va_list arguments, char& character);

}  // namespace kolrix::detail
