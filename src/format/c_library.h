// What kolrix leaves to the C library's formatter: floating point, pointers,
// wide characters and strings, and the ' flag, which depend on the C library
// or on the locale, one conversion at a time; and a format that print_colored
// takes whole (see print_format.h).
#pragma once

#include <cstdarg>

#include "console/inline_buffer.h"
#include "format/conversion.h"
#include "format/own_conversions.h"

namespace kolrix::detail {

// Appends what vsnprintf makes of `format` with a copy of `*arguments` to
// `text`. The one caller of the C library's formatter. Returns 0, or the
// errno value of its failure (EILSEQ, EOVERFLOW; EOVERFLOW where it set
// none), or ENOMEM, and appends nothing then.
int format_with_c_library(ScratchBuffer& text, const char* format, std::va_list* arguments);

// Appends one conversion that is not kolrix's own (see is_own), as it was
// written, with its '*' arguments from `field` and its value taken from
// `*arguments`. Returns as format_with_c_library.
int format_conversion_with_c_library(ScratchBuffer& text, const Conversion& conversion, const Field& field,
                                     std::va_list* arguments);

}  // namespace kolrix::detail
