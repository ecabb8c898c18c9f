// The public functions of <kolrix/kolrix.h>: the print routine on the
// process's standard output and error, for other programs. The kolrix
// program does not use them, so nothing here (the lock, the stream flushing,
// the remembered terminals) costs it anything.
#include <kolrix/kolrix.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>

#include "console/ansi_console.h"
#include "console/standard_console.h"
#include "printer/print_colored.h"

namespace kolrix {
namespace {

using namespace detail;

// One call at a time, so that each call's colors and text stay together.
std::mutex call_turn;

// The outcome of this thread's last call.
enum class Failure : unsigned char {
    none,
    system,     // an error number of the system (errno; on Windows, GetLastError)
    c_library,  // an errno value from the C library's streams
};
thread_local Failure last_failure = Failure::none;
thread_local int last_error_number = 0;

void set_outcome(Failure failure, unsigned long number) {
    last_failure = failure;
    last_error_number = static_cast<int>(number);
}

#if !defined(_WIN32)
// Whether stdout and stderr are terminals: -1 not asked yet, else 0 or 1.
std::atomic<signed char> terminal_answers[2] = {{-1}, {-1}};

bool remembered_terminal(StandardStream stream) {
    std::atomic<signed char>& answer = terminal_answers[static_cast<int>(stream)];
    signed char known = answer.load(std::memory_order_relaxed);
    if (known < 0) {
        known = is_terminal(stream) ? 1 : 0;
        answer.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}
#endif

// Writes the plain text, codes left out, through the C stream, whose own
// mode and buffer apply, and flushes it.
template <typename Print>
void print_plain(std::FILE* stream, Print print) {
    AnsiConsole plain(false);
    print(plain);
    const std::string& text = plain.output();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
        set_outcome(Failure::c_library, errno != 0 ? static_cast<unsigned long>(errno) : EIO);
        return;
    }
    set_outcome(Failure::none, 0);
}

// Prints to `stream` with `print`, which drives a console.
template <typename Print>
void print_to(std::FILE* stream, Print print) {
    StandardStream which = StandardStream::output;
    if (stream == stderr) {
        which = StandardStream::error;
    } else if (stream != stdout) {
        print_plain(stream, print);
        return;
    }
    const std::lock_guard<std::mutex> turn(call_turn);
#if defined(_WIN32)
    // Files and pipes get their text through the C stream, so that its text
    // mode ends lines with CR LF exactly as it does for printf.
    if (!is_terminal(which)) {
        print_plain(stream, print);
        return;
    }
    std::fflush(stream);
    StandardConsole console(which);
#else
    std::fflush(stream);
    StandardConsole console(which, remembered_terminal(which));
#endif
    print(console);
    if (console.flush()) {
        set_outcome(Failure::none, 0);
    } else {
        set_outcome(Failure::system, console.os_error());
    }
}

}  // namespace

void print_colored(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_to(stdout, [&](Console& console) { vprint_colored(console, format, arguments); });
    va_end(arguments);
}

void fprint_colored(std::FILE* stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_to(stream, [&](Console& console) { vprint_colored(console, format, arguments); });
    va_end(arguments);
}

void write_colored(std::string_view text) {
    print_to(stdout, [&](Console& console) { write_colored(console, text); });
}

void write_colored(std::FILE* stream, std::string_view text) {
    print_to(stream, [&](Console& console) { write_colored(console, text); });
}

std::error_code last_error() noexcept {
    switch (last_failure) {
    case Failure::none:
        break;
    case Failure::system:
        return {last_error_number, std::system_category()};
    case Failure::c_library:
        return {last_error_number, std::generic_category()};
    }
    return {};
}

void recheck_streams() noexcept {
#if !defined(_WIN32)
    for (std::atomic<signed char>& answer : terminal_answers) {
        answer.store(-1, std::memory_order_relaxed);
    }
#endif
}

}  // namespace kolrix
