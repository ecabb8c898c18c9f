// Printing in the printf manner with codes read from the format alone.
#pragma once

#include <cstdarg>

#include <kolrix/kolrix.h>

#include "console/console.h"
#include "printer/conversion.h"

namespace kolrix::detail {

// Returns 0 when every conversion of `format` can be done soundly, else
// EINVAL (see parse_conversion for what cannot).
int check_format(const char* format);

// Prints `format` with its arguments on the console. Codes are read from the
// format alone, as write_colored reads them; what each conversion produces
// goes out exactly as snprintf produces it, brackets and all, in the colors
// the format has set at that point. A bracket pair of the format that holds a
// '%' ("[%d/%d]", "[%s]", "[%%]") is never a code. The console is left with
// the attributes it had at the start.
//
// Returns 0 when everything was printed. EINVAL when check_format rejects
// the format: nothing reaches the console and no argument is read. Else the
// errno value of the conversion that failed (see write_conversion: EILSEQ,
// EOVERFLOW, ENOMEM): the text up to that conversion has been written,
// nothing after it, and the console's attributes are restored all the same.
int vprint_format(Console& console, const char* format, std::va_list arguments);
int print_format(Console& console, const char* format, ...) KOLRIX_CHECK_PRINTF(2, 3);

// Writes to the console what vprint_format would, with every conversion
// left as it is in the format instead of expanded: on an AnsiConsole, the
// format with its codes turned into escape sequences (attached) or left out
// (detached), to hand to the C library's vprintf family once with the
// caller's arguments, which then never meet the code scanner. Returns 0, or
// EINVAL as vprint_format, with nothing written.
int rewrite_format(Console& console, const char* format);

// Writes the format to the console with every conversion expanded and no
// code read: the text that vsnprintf would make, in one pass, a plain %s
// copied as it is. Returns 0, EINVAL as check_format (nothing written), or
// the error of a conversion that failed (the text before it written).
int expand_format(Console& console, const char* format, std::va_list arguments);

// What the library needs to know of a format before it prints with it,
// found once and kept for the next call with the same format.
struct FormatPlan {
    static constexpr std::size_t most_arguments = 24;

    bool valid = false;  // check_format accepts it
    // No bracket pair of the format (nor a '[' left open at its end) holds a
    // '%': its codes are whole in the format's own text.
    bool codes_whole = false;
    // Whether `kinds` lists every argument (at most most_arguments).
    bool kinds_known = false;
    // Whether the C library may refuse a conversion for what an argument
    // holds: a wide character or string that the locale cannot encode (or
    // arguments too many to tell).
    bool may_refuse = true;
    unsigned char argument_count = 0;
    ArgumentKind kinds[most_arguments] = {};
};

FormatPlan plan_format(const char* format);

// Whether reading codes in the formatted text (print_colored) finds exactly
// the codes of the format, so that the format can be rewritten and handed to
// the C library once: the plan is valid, its codes whole, and no argument
// can print a '[' or a ']'. Reads the arguments from a copy.
bool codes_only_in_format(const FormatPlan& plan, std::va_list arguments);

}  // namespace kolrix::detail
