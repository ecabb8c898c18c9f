// The public functions of <kolrix/kolrix.h>: the print routine on C streams,
// for other programs. The kolrix program does not use them, so nothing here
// (the stream handling, the remembered terminals, the console lock) costs it
// anything.
//
// A call behaves like the C stream it prints to: its text, escape sequences
// included, goes to the stream under the stream's own lock and into its own
// buffer (see StreamConsole for when that is one fwrite), so grouping with
// flockfile, fork, one lock per stream and the cost of a redirected run are
// all the C library's. Only the Windows console is driven directly, through
// its own calls.
#include <kolrix/kolrix.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <type_traits>

#include "console/ansi_console.h"
#include "console/standard_console.h"
#include "library/ready_formats.h"
#include "library/stream_console.h"
#include "printer/print_colored.h"
#include "printer/print_format.h"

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

void set_outcome(Failure failure, int number) {
    last_failure = failure;
    last_error_number = number;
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

// Drives `console` with the call; 0, or why it printed nothing.
int print_on(Console& console, const Text& call) {
    detail::write_colored(console, call.text);
    return 0;
}

#if defined(_WIN32)
int print_on(Console& console, const ColoredFormat& call) {
    return vprint_colored(console, call.format, *call.arguments);
}
int print_on(Console& console, const Format& call) {
    return vprint_format(console, call.format, *call.arguments);
}
#endif

// A format whose codes are all its own: its codes become escape sequences
// (or nothing), and the C library formats the rest with the caller's
// arguments straight into the stream, in one pass, as printf would.
void print_rewritten(std::FILE* stream, const ReadyFormat& ready, std::va_list* arguments) {
    bool printed = std::vfprintf(stream, ready.rewritten, *arguments) >= 0;
    const int error = errno;
    if (ready.colored) {
        // A conversion refused halfway leaves the colors on: put them back.
        if (!printed) {
            std::fputs(AnsiConsole::restore_sequence, stream);
        }
        printed = std::fflush(stream) == 0 && printed;
    }
    if (printed) {
        set_outcome(Failure::none, 0);
    } else {
        set_outcome(Failure::c_library, error != 0 ? error : errno != 0 ? errno : EIO);
    }
}

// Drives a console that the call's text reaches as it comes, with the codes
// read across its pieces: the text, each piece of the format and what each
// conversion produces. Returns 0, or why the call printed nothing.
int stream_on(Console& console, const Text& call, const FormatPlan*) {
    return print_on(console, call);
}
int stream_on(Console& console, const ColoredFormat& call, const FormatPlan* plan) {
    if (!plan->valid || plan->may_refuse) {
        // Formatted whole before anything is printed, so that a refused
        // conversion prints nothing; and what only the C library can do in
        // one go (positional arguments).
        return vprint_colored(console, call.format, *call.arguments);
    }
    CodeScanner scanner(console);
    const int refused = expand_format(scanner, call.format, *call.arguments);
    scanner.finish();
    return refused;
}

// Prints the text as it comes, its codes read across its pieces.
template <typename Call>
void stream_through(std::FILE* stream, bool terminal, const Call& call, const FormatPlan* plan = nullptr) {
    StreamConsole console(stream, terminal, stream != stderr);
    const int refused = stream_on(console, call, plan);
    const int failed = console.finish();
    if (refused != 0) {
        set_outcome(Failure::c_library, refused);
    } else if (failed != 0) {
        set_outcome(Failure::c_library, failed);
    } else {
        set_outcome(Failure::none, 0);
    }
}

// Prints the call through the C stream with the terminal emulation: escape
// sequences when `terminal`, else the plain text.
void print_through_stream(std::FILE* stream, bool terminal, const Text& call) {
    stream_through(stream, terminal, call);
}

void print_through_stream(std::FILE* stream, bool terminal, const Format& call) {
    AnsiConsole scratch(terminal);
    const ReadyFormat ready = ready_format(call.format, terminal, scratch);
    if (!ready.plan.valid) {
        set_outcome(Failure::c_library, ready.out_of_memory ? ENOMEM : EINVAL);
        return;
    }
    print_rewritten(stream, ready, call.arguments);
}

void print_through_stream(std::FILE* stream, bool terminal, const ColoredFormat& call) {
    AnsiConsole scratch(terminal);
    const ReadyFormat ready = ready_format(call.format, terminal, scratch);
    if (codes_only_in_format(ready.plan, *call.arguments)) {
        // No argument can add a code or complete one of the format's:
        // print_colored prints what print does.
        print_rewritten(stream, ready, call.arguments);
        return;
    }
    stream_through(stream, terminal, call, &ready.plan);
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
    // The caller's errno, for %m, whatever asking about a terminal leaves.
    const int caller_errno = errno;
    bool terminal = false;
    if (stream == stdout) {
        terminal = remembered_terminal(StandardStream::output);
    } else if (stream == stderr) {
        terminal = remembered_terminal(StandardStream::error);
    }
    errno = caller_errno;
    print_through_stream(stream, terminal, call);
}
#else
template <typename Call>
void print_to(std::FILE* stream, const Call& call) {
    StandardStream which = StandardStream::output;
    if (stream == stderr) {
        which = StandardStream::error;
    } else if (stream != stdout) {
        print_through_stream(stream, false, call);
        return;
    }
    if (!is_terminal(which)) {
        // Files and pipes get their text through the C stream, so that its
        // text mode ends lines with CR LF exactly as it does for printf; so
        // does the terminal of Git Bash, MSYS2 or Cygwin, with escape
        // sequences, which those terminals show the same way.
        print_through_stream(stream, is_msys_terminal(which), call);
        return;
    }
    // What the caller printed to the stream before comes out first. The
    // stream's lock is taken and let go here, before the console's.
    const int caller_errno = errno;
    std::fflush(stream);
    errno = caller_errno;
    const ConsoleCallLock lock;
    StandardConsole console(which, false);
    const int refused = print_on(console, call);
    if (refused != 0) {
        set_outcome(Failure::c_library, refused);
    } else if (console.flush()) {
        set_outcome(Failure::none, 0);
    } else {
        set_outcome(Failure::system, static_cast<int>(console.os_error()));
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
