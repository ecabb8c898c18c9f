// The public functions of <kolrix/kolrix.h>: the print routine on C streams,
// for other programs. The kolrix program does not use them, so nothing here
// (the stream handling, the remembered terminals, the console lock) costs it
// anything.
//
// Nothing outlives a call but its outcome and whether stdout and stderr are
// terminals, so a call made inside another (from a stream's write hook)
// finds nothing spoilt.
//
// errno: failure is judged by return values and errno read right after the
// call that failed; the caller's errno is put back before formatting (for
// %m), and after the call unless the call failed, as printf leaves it.
#include <kolrix/kolrix.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <string_view>

#include "console/standard_console.h"
#include "format/print_format.h"
#include "library/stream_output.h"
#include "printer/code_scanner.h"

namespace kolrix {
namespace {

using namespace detail;

// The outcome of this thread's last call.
enum class Failure : unsigned char {
    none,
    system,     // an error code of the Windows console (GetLastError)
    c_library,  // an errno value from the C library: its streams, its formatting
};
thread_local Failure last_failure = Failure::none;
thread_local int last_error_number = 0;

// Ends a call: remembers its outcome, and leaves errno as printf would: the
// failure's value (EIO for the Windows console's), or the caller's.
void set_outcome(Failure failure, int number, int caller_errno) {
    last_failure = failure;
    last_error_number = number;
    errno = failure == Failure::none ? caller_errno : failure == Failure::system ? EIO : number;
}

// What a call prints: a text as it is (write_colored), or a format with its
// arguments, its codes read in the format (print) or in the formatted text
// (print_colored).
struct Call {
    std::string_view text;
    const char* format;
    std::va_list* arguments;
    CodesIn codes;
};

// A call of write_colored: its text alone.
Call text_only(std::string_view text) {
    return {text, nullptr, nullptr, CodesIn::formatted_text};
}

// Whether a stream writes each fwrite at once and so gets the whole of a
// call in one fwrite: stderr, and on Windows every stream (msvcrt gives
// stdout no buffer of its own between printf calls).
bool writes_at_once(std::FILE* stream) {
#if defined(_WIN32)
    (void)stream;
    return true;
#else
    return stream == stderr;
#endif
}

// Makes the call on a C stream, with escape sequences where `terminal`, else
// the plain text, and remembers its outcome.
void make_stream_call(std::FILE* stream, bool terminal, const Call& call, int caller_errno) {
    const bool at_once = writes_at_once(stream);
    errno = caller_errno;
    const int error = call.arguments == nullptr
                          ? run_text_call<StreamOutput>(call.text, stream, terminal, at_once)
                          : run_format_call<StreamOutput>(call.codes, call.format, call.arguments, caller_errno, stream,
                                                          terminal, at_once);
    set_outcome(error != 0 ? Failure::c_library : Failure::none, error, caller_errno);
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

// Makes the call on `stream`, with colors where it is stdout or stderr on a
// terminal, and remembers its outcome.
void make_call(std::FILE* stream, const Call& call) {
    const int caller_errno = errno;
    bool terminal = false;
    if (stream == stdout) {
        terminal = remembered_terminal(StandardStream::output);
    } else if (stream == stderr) {
        terminal = remembered_terminal(StandardStream::error);
    }
    make_stream_call(stream, terminal, call, caller_errno);
}
#else
// Makes the call on `stream`: on the Windows console where it is stdout or
// stderr on one, else through the C stream; remembers its outcome.
void make_call(std::FILE* stream, const Call& call) {
    const int caller_errno = errno;
    StandardStream which = StandardStream::output;
    if (stream == stderr) {
        which = StandardStream::error;
    } else if (stream != stdout) {
        make_stream_call(stream, false, call, caller_errno);
        return;
    }
    if (!is_terminal(which)) {
        // Files and pipes get their text through the C stream, so that its
        // text mode ends lines with CR LF exactly as it does for printf; so
        // does the terminal of Git Bash, MSYS2 or Cygwin, with escape
        // sequences, which those terminals show the same way.
        make_stream_call(stream, is_msys_terminal(which), call, caller_errno);
        return;
    }
    // The Windows console: its colors set between its writes. What the
    // caller printed to the stream before comes out first. The stream's lock
    // is taken and let go here, before the console's: see ConsoleCallLock.
    std::fflush(stream);
    const ConsoleCallLock lock;
    StandardConsole console(which, false);
    int refused = 0;
    if (call.arguments == nullptr) {
        paint_text(console, call.text);
    } else {
        errno = caller_errno;
        refused = run_console_call(console, call.codes, call.format, call.arguments);
    }
    if (refused != 0) {
        set_outcome(Failure::c_library, refused, caller_errno);
    } else if (console.flush()) {
        set_outcome(Failure::none, 0, caller_errno);
    } else {
        set_outcome(Failure::system, static_cast<int>(console.os_error()), caller_errno);
    }
}
#endif

// A call refused before anything is done: nothing printed, `number` told.
void refuse_call(int number) {
    set_outcome(Failure::c_library, number, errno);
}

// The outcome as kolrix_last_error() tells it: an errno value, EIO for the
// Windows console, whose own code kolrix_last_console_error() tells.
int last_error_value() {
    switch (last_failure) {
    case Failure::none:
        break;
    case Failure::system:
        return EIO;
    case Failure::c_library:
        return last_error_number;
    }
    return 0;
}

unsigned long last_console_error() {
    return last_failure == Failure::system ? static_cast<unsigned long>(last_error_number) : 0;
}

// Makes a call with a format: print or print_colored, on a va_list of its
// own, never the caller's, which may be an array that a parameter only
// points to.
void call_with_format(std::FILE* stream, CodesIn codes, const char* format, std::va_list arguments) {
    std::va_list own;
    va_copy(own, arguments);
    make_call(stream, {{}, format, &own, codes});
    va_end(own);
}

}  // namespace

void vprint(const char* format, std::va_list arguments) noexcept {
    call_with_format(stdout, CodesIn::format, format, arguments);
}

void vfprint(std::FILE* stream, const char* format, std::va_list arguments) noexcept {
    call_with_format(stream, CodesIn::format, format, arguments);
}

void vprint_colored(const char* format, std::va_list arguments) noexcept {
    call_with_format(stdout, CodesIn::formatted_text, format, arguments);
}

void vfprint_colored(std::FILE* stream, const char* format, std::va_list arguments) noexcept {
    call_with_format(stream, CodesIn::formatted_text, format, arguments);
}

void print(const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    vprint(format, arguments);
    va_end(arguments);
}

void fprint(std::FILE* stream, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    vfprint(stream, format, arguments);
    va_end(arguments);
}

void print_colored(const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    vprint_colored(format, arguments);
    va_end(arguments);
}

void fprint_colored(std::FILE* stream, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    vfprint_colored(stream, format, arguments);
    va_end(arguments);
}

void write_colored(std::string_view text) noexcept {
    make_call(stdout, text_only(text));
}

void write_colored(std::FILE* stream, std::string_view text) noexcept {
    make_call(stream, text_only(text));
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

// The calls for C: each its C++ twin's.

void kolrix_print(const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    kolrix::vprint(format, arguments);
    va_end(arguments);
}

void kolrix_fprint(std::FILE* stream, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    kolrix::vfprint(stream, format, arguments);
    va_end(arguments);
}

void kolrix_vprint(const char* format, std::va_list arguments) noexcept {
    kolrix::vprint(format, arguments);
}

void kolrix_vfprint(std::FILE* stream, const char* format, std::va_list arguments) noexcept {
    kolrix::vfprint(stream, format, arguments);
}

void kolrix_print_colored(const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    kolrix::vprint_colored(format, arguments);
    va_end(arguments);
}

void kolrix_fprint_colored(std::FILE* stream, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    kolrix::vfprint_colored(stream, format, arguments);
    va_end(arguments);
}

void kolrix_vprint_colored(const char* format, std::va_list arguments) noexcept {
    kolrix::vprint_colored(format, arguments);
}

void kolrix_vfprint_colored(std::FILE* stream, const char* format, std::va_list arguments) noexcept {
    kolrix::vfprint_colored(stream, format, arguments);
}

void kolrix_write_colored(std::FILE* stream, const char* text, std::size_t size) noexcept {
    if (text == nullptr && size != 0) {
        kolrix::refuse_call(EINVAL);
        return;
    }
    kolrix::write_colored(stream, std::string_view(text, size));
}

void kolrix_recheck_streams(void) noexcept {
    kolrix::recheck_streams();
}

int kolrix_last_error(void) noexcept {
    return kolrix::last_error_value();
}

unsigned long kolrix_last_console_error(void) noexcept {
    return kolrix::last_console_error();
}
