// The formatting calls of the library on a given console, as the Windows
// console gets them (read, then printed as they come), with the arguments
// given as printf takes them.
#pragma once

#include <cstdarg>

#include "format/print_format.h"

namespace kolrix::detail::testing {

// Codes read in the formatted text (print_colored).
inline int print_colored(Console& console, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int error = run_console_call(console, CodesIn::formatted_text, format, &arguments);
    va_end(arguments);
    return error;
}

// Codes read in the format alone (print). Not checked by the compiler, so
// that the formats it refuses can be tried too.
inline int print_format(Console& console, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int error = run_console_call(console, CodesIn::format, format, &arguments);
    va_end(arguments);
    return error;
}

}  // namespace kolrix::detail::testing
