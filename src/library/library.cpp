// The public functions of <kolrix/kolrix.h>: the print routine on C streams,
// for other programs. The kolrix program does not use them, so nothing here
// (the stream handling, the remembered terminals, the console lock) costs it
// anything.
//
// Every call goes one way: it picks the console for its stream (a
// StreamConsole, or on Windows the console itself) and prints on it with
// write_colored, vprint_colored or vprint_format. Nothing outlives a call
// but its outcome and whether stdout and stderr are terminals, so a call
// made inside another (from a stream's write hook) finds nothing spoilt.
//
// errno: failure is judged by return values and errno read right after the
// call that failed; the caller's errno is put back before formatting (for
// %m), and after the call unless the call failed, as printf leaves it.
#include <kolrix/kolrix.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <string_view>
#include <type_traits>

#include "console/ansi_console.h"
#include "console/standard_console.h"
#include "format/print_format.h"
#include "library/stream_console.h"
#include "printer/print_colored.h"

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

// Ends a call: remembers its outcome, and leaves errno as printf would.
void set_outcome(Failure failure, int number, int caller_errno) {
    last_failure = failure;
    last_error_number = number;
    errno = failure == Failure::c_library ? number : caller_errno;
}

// The errno value of a call on a C stream that failed; EIO where it set
// none.
int stream_error() {
    return errno != 0 ? errno : EIO;
}

// What a call prints, in each of the three ways of the API.
struct Text {
    std::string_view text;  // write_colored: codes read in the text
};
struct ColoredFormat {
    const char* format;  // print_colored: codes read in the formatted text
    std::va_list* arguments;
};
struct Format {
    const char* format;  // print: codes read in the format alone
    std::va_list* arguments;
};

// Prints the call on `console`; 0, or why it failed.
int print_on(Console& console, const Text& call) {
    detail::write_colored(console, call.text);
    return 0;
}
int print_on(Console& console, const ColoredFormat& call) {
    return vprint_colored(console, call.format, *call.arguments);
}
int print_on(Console& console, const Format& call) {
    return vprint_format(console, call.format, *call.arguments);
}

// Prints the call through the C stream, with escape sequences when
// `terminal`, else the plain text, its codes read as it comes. Returns 0, or
// why it failed.
template <typename Call>
int stream_through(std::FILE* stream, bool terminal, const Call& call, int caller_errno) {
    StreamConsole console(stream, terminal, stream != stderr);
    errno = caller_errno;
    const int refused = print_on(console, call);
    const int failed = console.finish();
    return refused != 0 ? refused : failed;
}

// Hands a ready format that holds escape sequences, with the caller's
// arguments, to the C library straight into the stream, as printf does, and
// flushes the stream: the terminal must have its own colors back when the
// call returns. Returns 0, or why it failed.
int print_ready(std::FILE* stream, const ReadyFormat& ready, char* text, std::va_list* arguments, int caller_errno) {
    // Several calls on the stream, held together as one printf's text.
    const StreamLock lock(stream);
    char character = 0;
    const std::size_t last = ready.last_conversion;
    const std::string_view line =
        last != 0 ? last_argument_line(text, last, *arguments, character) : std::string_view();
    errno = caller_errno;
    int error = 0;
    if (!line.empty()) {
        // The format ends with an argument that ends a line: the final
        // restore goes before that line end, as before the format's own, so
        // that a background does not spill into the next line. The C library
        // prints what comes before the argument, and the argument is written
        // here, then the escape sequences after it.
        text[last] = '\0';
        if (std::vfprintf(stream, text, *arguments) < 0) {
            error = stream_error();
        } else if (std::fwrite(line.data(), 1, line.size() - 1, stream) != line.size() - 1 ||
                   std::fputs(text + last + 2, stream) == EOF || std::fputc('\n', stream) == EOF) {
            error = stream_error();
        }
        text[last] = '%';
    } else if (std::vfprintf(stream, text, *arguments) < 0) {
        error = stream_error();
    }
    // A conversion refused halfway leaves the colors on: put them back.
    if (error != 0) {
        std::fputs(AnsiConsole::restore_sequence, stream);
    }
    if (std::fflush(stream) != 0 && error == 0) {
        error = stream_error();
    }
    return error;
}

int print_through_stream(std::FILE* stream, bool terminal, const Text& call, int caller_errno) {
    return stream_through(stream, terminal, call, caller_errno);
}

// A format whose codes are all its own is rewritten once and handed to the C
// library; stderr, which must get each call in one write, and a format whose
// arguments may print codes, are printed as they come instead.
template <typename Call>
int print_through_stream(std::FILE* stream, bool terminal, const Call& call, int caller_errno) {
    if (call.format == nullptr || stream == stderr) {
        return stream_through(stream, terminal, call, caller_errno);
    }
    constexpr bool codes_in_arguments = std::is_same_v<Call, ColoredFormat>;
    AnsiConsole rewritten(terminal);
    std::va_list looked_at;
    if constexpr (codes_in_arguments) {
        va_copy(looked_at, *call.arguments);
    }
    const ReadyFormat ready = rewrite_format(call.format, rewritten, codes_in_arguments ? &looked_at : nullptr);
    if constexpr (codes_in_arguments) {
        va_end(looked_at);
    }
    if (rewritten.out_of_memory()) {
        return ENOMEM;
    }
    if (!ready.complete) {
        return codes_in_arguments ? stream_through(stream, terminal, call, caller_errno) : EINVAL;
    }
    if (!rewritten.colored()) {
        // One call on the stream, whose own lock keeps it whole.
        errno = caller_errno;
        return std::vfprintf(stream, rewritten.output_data(), *call.arguments) < 0 ? stream_error() : 0;
    }
    return print_ready(stream, ready, rewritten.output_data(), call.arguments, caller_errno);
}

// Prints the call through the C stream and remembers its outcome.
template <typename Call>
void print_to_stream(std::FILE* stream, bool terminal, const Call& call, int caller_errno) {
    const int error = print_through_stream(stream, terminal, call, caller_errno);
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

template <typename Call>
void print_to(std::FILE* stream, const Call& call) {
    const int caller_errno = errno;
    bool terminal = false;
    if (stream == stdout) {
        terminal = remembered_terminal(StandardStream::output);
    } else if (stream == stderr) {
        terminal = remembered_terminal(StandardStream::error);
    }
    print_to_stream(stream, terminal, call, caller_errno);
}
#else
template <typename Call>
void print_to(std::FILE* stream, const Call& call) {
    const int caller_errno = errno;
    StandardStream which = StandardStream::output;
    if (stream == stderr) {
        which = StandardStream::error;
    } else if (stream != stdout) {
        print_to_stream(stream, false, call, caller_errno);
        return;
    }
    if (!is_terminal(which)) {
        // Files and pipes get their text through the C stream, so that its
        // text mode ends lines with CR LF exactly as it does for printf; so
        // does the terminal of Git Bash, MSYS2 or Cygwin, with escape
        // sequences, which those terminals show the same way.
        print_to_stream(stream, is_msys_terminal(which), call, caller_errno);
        return;
    }
    // What the caller printed to the stream before comes out first. The
    // stream's lock is taken and let go here, before the console's: see
    // ConsoleCallLock.
    std::fflush(stream);
    const ConsoleCallLock lock;
    StandardConsole console(which, false);
    errno = caller_errno;
    const int refused = print_on(console, call);
    if (refused != 0) {
        set_outcome(Failure::c_library, refused, caller_errno);
    } else if (console.flush()) {
        set_outcome(Failure::none, 0, caller_errno);
    } else {
        set_outcome(Failure::system, static_cast<int>(console.os_error()), caller_errno);
    }
}
#endif

}  // namespace

void print_colored(const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    print_to(stdout, ColoredFormat{format, &arguments});
    va_end(arguments);
}

void fprint_colored(std::FILE* stream, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    print_to(stream, ColoredFormat{format, &arguments});
    va_end(arguments);
}

void print(const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    print_to(stdout, Format{format, &arguments});
    va_end(arguments);
}

void fprint(std::FILE* stream, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    print_to(stream, Format{format, &arguments});
    va_end(arguments);
}

void write_colored(std::string_view text) noexcept {
    print_to(stdout, Text{text});
}

void write_colored(std::FILE* stream, std::string_view text) noexcept {
    print_to(stream, Text{text});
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
