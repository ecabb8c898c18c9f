// kolrix: colored printing for consoles and terminals.
//
//     kolrix::print_colored("[lred]error:[-] %s could not be found\n", name);
//
// Bracketed codes in the text switch the colors: a color name ([red],
// [lgreen], [yellow], ...) sets the text color, the name followed by "bg"
// ([bluebg]) the background, [e] [s] [w] [h] [b] [d] [he] [hs] are error,
// success, warning, highlight, bold, dimmed, highlighted error and
// highlighted success, and [-] goes back to the colors found when the call
// began. A code runs from '[' to the next ']'; anything in brackets that is
// no code, such as [1/3], is printed as typed. `kolrix --help` lists them all.
//
// Where the text goes:
// - on the Windows console, the codes become console attributes;
// - on a POSIX terminal, ANSI escape sequences;
// - anywhere else (a file, a pipe, any other FILE*), the plain text: known
//   codes are left out, every other byte is written unchanged.
// Every call leaves the colors as it found them. Nothing is cut at any length.
//
// Order: each call first flushes the C stream it writes to, so text that the
// caller printed to that stream before comes out before the call's own.
// When the call returns, its text has been handed to the system.
//
// Threads: calls from any threads may overlap; each call's colors and text
// stay together, one call after the other. On POSIX a call to stdout or
// stderr is one write(2), kept in one piece by the system on terminals, on
// pipes up to PIPE_BUF bytes (4096 on Linux) and on files opened for
// appending; on Windows, a call's attribute changes and text reach the
// console in text order, without another call's in between.
//
// Terminals: whether stdout and stderr are terminals is asked once per stream
// (POSIX), at the first call that writes to it. After redirecting either one
// (freopen, dup2), call recheck_streams(). The Windows console is looked up on
// every call.
//
// Errors: the functions do not throw. last_error() tells whether the calling
// thread's last call failed, and why.
#pragma once

#include <cstdio>
#include <string_view>
#include <system_error>

// MinGW's C++ formats with its own C99 functions (as std::printf does there),
// so formats are checked by the C99 rules: %zu and %lld are fine.
#if defined(__MINGW32__)
#define KOLRIX_CHECK_PRINTF(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#elif defined(__GNUC__) || defined(__clang__)
#define KOLRIX_CHECK_PRINTF(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define KOLRIX_CHECK_PRINTF(format_index, first_argument)
#endif

namespace kolrix {

// Formats in the printf manner, then prints to standard output. Codes may
// come from the format or from the arguments alike.
void print_colored(const char* format, ...) noexcept KOLRIX_CHECK_PRINTF(1, 2);

// The same for `stream`: stdout and stderr get colors where they are a
// console or terminal; any other stream gets the plain text.
void fprint_colored(std::FILE* stream, const char* format, ...) noexcept KOLRIX_CHECK_PRINTF(2, 3);

// Prints `text` as it is, without formatting: a '%' stays as typed.
void write_colored(std::string_view text) noexcept;
void write_colored(std::FILE* stream, std::string_view text) noexcept;

// The outcome of the calling thread's last call above: empty when all of
// its text was written, else the system's error (message() says it in
// words). Each call sets it.
std::error_code last_error() noexcept;

// Forgets whether stdout and stderr are terminals; the next call asks again.
void recheck_streams() noexcept;

}  // namespace kolrix
