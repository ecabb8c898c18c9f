#include "format/print_format.h"

#include <cerrno>

#include "console/console_recording.h"

namespace kolrix::detail {

int print_formatted(Console& console, CodesIn codes, const char* format, std::va_list* arguments) {
    return print_call<ConsoleRecording>(codes, format, arguments, errno, console);
}

}  // namespace kolrix::detail
