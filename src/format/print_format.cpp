/*
 * Runs a console call on a ConsoleRecording, reading errno before formatting can change it, for
 * %m.
 */
#include "format/print_format.h"

#include <cerrno>

#include "console/console_recording.h"

namespace kolrix::detail {

int run_console_call(Console& console, CodesIn codes, const char* format, std::va_list* arguments) {
    return run_format_call<ConsoleRecording>(codes, format, arguments, errno, console);
}

}  // namespace kolrix::detail
