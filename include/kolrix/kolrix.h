// kolrix: colored printing for consoles and terminals, from C++ and from C.
//
//     kolrix::print("[lred]error:[-] %s could not be found\n", name);  // C++
//     kolrix_print("[lred]error:[-] %s could not be found\n", name);   // C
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
// Nothing is cut at any length. [-] and the end of each call give back the
// colors found when the call began: on the Windows console the attribute
// word as it was; on a terminal the terminal's own default colors (SGR 39
// and 49), which replace any color that the program set with escape
// sequences of its own before the call. On Windows the text is taken as
// UTF-8, whatever the console's code page.
//
// The C stream: a call behaves like printf on the stream it prints to,
// which must be an open stream, as for fprintf (a null one is not checked;
// a null format or text is refused, see below). It formats its whole text
// first, then hands it, escape sequences included, to the stream under the
// stream's lock (flockfile), so it stays whole against other threads (and a
// thread that holds flockfile() on the stream can call it), and the
// stream's buffering decides when the text reaches
// the system: a redirected stdout when its buffer fills, stderr at once, in
// one write for the call. An argument's string of 1 kB or more goes to the
// stream from where it lies, in an fwrite of its own (but to stderr, and on
// Windows to any stream: each gets the whole call in one fwrite), so a
// stream that the program left unbuffered writes it on its own. A program
// that wants each line out at once sets its stream's buffering (setvbuf),
// as for printf. A call may be made from inside another (a stream's write
// hook that logs): nothing is kept between calls. One exception: a call that set colors on a
// terminal flushes its stream before it returns, so the terminal is back in
// its own colors whatever is written next, to another stream or after the
// process ends. Order with printf on the same stream is therefore kept;
// with std::cout it is kept while sync_with_stdio is on (the default);
// otherwise flush std::cout first. Where the C stream itself loses text, so
// does a call: an output left non-blocking that is full, a write cut by a
// signal whose handler was installed without SA_RESTART.
//
// Line ends: a line end (a line feed, with a carriage return right before
// it; not a vertical tab or a form feed) that makes a terminal scroll fills
// the new line with the background in force, and so does the Windows
// console. So a line end written while a code's background is in force (a
// "...bg" code, or a color code after [blink]) goes out in the colors
// found when the call began, which come back before the next character:
// every character keeps the colors its codes give it, the format's and the
// arguments' line ends alike. The final restore goes before a line end
// that ends the text. Limits: a line longer than the terminal is wide wraps
// while its background is on, and on terminals that fill the new line then,
// the rest of the row it wraps into stays colored; on the classic Windows
// console a text that ends exactly in the last column wraps inside its own
// write.
//
// The Windows console is driven by its own calls, after the stream has been
// flushed (so printf's text before the call comes first); all console calls
// of one library call hold one lock, so no other call's colors or text come
// in between.
//
// Threads: two calls to the same stream never mix. A call to stdout and one
// to stderr on the same terminal each stay whole while each is one write of
// its stream: stderr always; stdout, for a text that fits its buffer (the
// terminal's block size). A longer text is written in pieces, and the other
// stream's text can land between them, in the colors of the piece before.
//
// Terminals: whether stdout and stderr are terminals is asked once per stream
// (POSIX), at the first call that writes to it. After redirecting either one
// (freopen, dup2), call recheck_streams(). The Windows console is looked up on
// every call.
//
// Signals: the library installs no signal or console control handler. A
// program that wants its colors back when Ctrl+C ends it in the middle of a
// call handles that itself, as the kolrix program does.
//
// Linking: libkolrix.a is position-independent, so a shared object (a
// plugin, a language binding) can link it, and its own global names are all
// in namespace kolrix, or, for C, begin with kolrix_ (beside them, a build
// without optimisation carries the compiler's weak copies of standard-library
// templates, which merge with a program's); kolrix::detail is no part of
// this interface. The library is written in C++: a C program links the C++
// runtime of the compiler that built it too, which find_package(kolrix) and
// pkg-config add for a program linked as C.
//
// Conversions: kolrix formats the integers, characters and strings itself
// (d i u o x X c s and %%, with every flag, width, precision and length
// that C gives them), with the bytes of the C standard as glibc prints
// them, on every platform: where glibc defines what the standard leaves
// open, its bytes ("(null)" for a null string where the precision leaves
// room for it, else nothing; '0' pads a string or a character with spaces).
// The C library formats the rest, one conversion at a time: floating
// point, %p, %lc and %ls, and the ' flag, which depend on the library or
// on the locale. So on Windows, built with MinGW-w64, the conversions
// differ from that platform's printf in the cases where it departs from
// the standard: a space flag on %u prints no space, %#.0o of zero prints
// "0", a null string cut by a precision below 6 prints nothing; and where
// MinGW's printf reports success for a write that failed, a call reports
// the failure. %lc and %ls in the C locale are MinGW's: they print nothing
// there for a character beyond ASCII, and report success.
//
// Refusals and limits: a call whose conversion cannot be printed prints
// nothing at all, not the text before it, and leaves the colors as they
// were: a wide character that the locale cannot encode (EILSEQ, where the
// C library refuses it), a conversion whose own text would be longer than
// INT_MAX bytes, by its digits or a '*' width or precision (EOVERFLOW: a
// '*' width of INT_MIN among them), memory that ran out for the text that
// the call gathers (ENOMEM). A call's whole text may be longer than
// INT_MAX bytes, but where print_colored has the C library format all of it
// (%m, positional arguments), which refuses that (EOVERFLOW). A call whose
// text fits 4 kB takes nothing from the heap, but for a text that the C
// library formats (a conversion, or the whole of print_colored's) longer
// than 1 kB, and on the Windows console for a call whose colors change more
// than 30 times (a code, and a line end under a background, is a change).
// A call takes about 10 kB of the stack with a conversion that the C
// library formats, as fprintf to stderr does with glibc, and less without:
// a thread with the least stack that the system gives one
// (PTHREAD_STACK_MIN, 16 kB on Linux) has room.
//
// Errors: nothing throws. last_error() (in C, kolrix_last_error()) tells
// whether the calling thread's last call failed, and why: a conversion that
// could not be done (EINVAL, EILSEQ, EOVERFLOW: see each function and
// "Refusals" above), memory that ran out (ENOMEM), or a write that failed
// during the call. The C and the C++ calls set one outcome for the thread,
// which both read. errno is left as printf leaves it:
// the failure's value after a failed call (EIO for the Windows console's),
// the caller's own after any other (%m prints the caller's). As with printf, a buffered stream
// writes later, so its failure is reported by the call, fflush or fclose
// during which the buffer is written, and ferror() tells it afterwards.
//
// From C: the header compiles as C99 and later, with gcc, clang and
// MinGW-w64's gcc (MSVC's C is kept to it by reading, not built here). C
// sees the calls of the block `extern "C"` at the end, each the same as its
// C++ twin. From C on MinGW-w64 the conversions are the library's (see
// "Conversions"), MinGW's C library's for what it leaves to that, and not
// those of the printf that a C program calls there (msvcrt's, unless it is
// built for MinGW's own, __USE_MINGW_ANSI_STDIO).
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#if defined(__cplusplus)
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <system_error>
#endif

// KOLRIX_CHECK_PRINTF(format_index, first_argument): asks gcc and clang to
// check a call's format against its arguments as they check printf's, with
// -Wformat (in -Wall). `format_index` is the format's place among the
// parameters, counted from 1; `first_argument` the first argument's, or 0
// for a function that takes a va_list. A function of your own that wraps a
// call of kolrix carries it too, so that its callers' formats are checked:
//
//     void log_error(const char* format, ...) KOLRIX_CHECK_PRINTF(1, 2);
//     void vlog_error(const char* format, va_list arguments) KOLRIX_CHECK_PRINTF(1, 0);
//
// On MinGW-w64 it checks by the C99 rules (gnu_printf: %zu and %lld are
// fine), the rules of kolrix's conversions there, where printf's own check
// would follow msvcrt's; with other compilers it checks nothing.
#if defined(__MINGW32__)
#define KOLRIX_CHECK_PRINTF(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#elif defined(__GNUC__) || defined(__clang__)
#define KOLRIX_CHECK_PRINTF(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define KOLRIX_CHECK_PRINTF(format_index, first_argument)
#endif

// The C calls are noexcept for C++, which they never leave with an
// exception.
#if defined(__cplusplus)
#define KOLRIX_NOEXCEPT noexcept
#else
#define KOLRIX_NOEXCEPT
#endif

#if defined(__cplusplus)
namespace kolrix {

// Which to use:
// - print and fprint for messages that carry data (file names, user input,
//   other programs' messages): codes come from the format alone, and what
//   the arguments hold is printed exactly as printf prints it, brackets
//   included, so no argument can change a color or lose a character;
// - write_colored for a text that is composed with its codes already;
// - print_colored and fprint_colored where codes are meant to come from the
//   arguments too.

// Formats in the printf manner, then prints to standard output. Codes are
// read from the format alone: what each conversion produces is printed as
// printf produces it, in the colors that the format has set at that point.
// A bracket pair of the format that holds a conversion ("[%d/%d]", "[%s]")
// is never a code. "%%" is a percent sign.
//
// Only the C standard's conversions are taken, with POSIX's ' flag, and not
// all: %n and positional arguments ("%1$d") cannot be done soundly, and the
// C library's own extensions (%m, %C, %S, %Lu) differ between libraries.
// Such a call prints nothing, and last_error() says EINVAL, as for a null
// format. A conversion that cannot be printed (EILSEQ, EOVERFLOW; see
// "Refusals" above) prints nothing of the call either.
void print(const char* format, ...) noexcept KOLRIX_CHECK_PRINTF(1, 2);

// The same for `stream`: stdout and stderr get colors where they are a
// console or terminal; any other stream gets the plain text.
void fprint(std::FILE* stream, const char* format, ...) noexcept KOLRIX_CHECK_PRINTF(2, 3);

// print and fprint with a va_list, for a function of your own that takes
// `...` and forwards it. As after vfprintf, `arguments` is indeterminate
// after the call: to print them twice, give each call a va_copy; va_end is
// the caller's.
void vprint(const char* format, std::va_list arguments) noexcept KOLRIX_CHECK_PRINTF(1, 0);
void vfprint(std::FILE* stream, const char* format, std::va_list arguments) noexcept KOLRIX_CHECK_PRINTF(2, 0);

// Formats in the printf manner, then prints to standard output. Codes are
// read in the formatted text, so they may come from the format or from the
// arguments alike. Every conversion of the C library is taken, as printf
// takes it: one that print does not take (%m, positional arguments) makes
// the C library format the whole text first. A conversion that cannot be
// printed (see "Refusals" above) prints nothing of the call, and neither
// does a null format (EINVAL).
void print_colored(const char* format, ...) noexcept KOLRIX_CHECK_PRINTF(1, 2);

// The same for `stream`: stdout and stderr get colors where they are a
// console or terminal; any other stream gets the plain text.
void fprint_colored(std::FILE* stream, const char* format, ...) noexcept KOLRIX_CHECK_PRINTF(2, 3);

// print_colored and fprint_colored with a va_list, as vprint and vfprint.
void vprint_colored(const char* format, std::va_list arguments) noexcept KOLRIX_CHECK_PRINTF(1, 0);
void vfprint_colored(std::FILE* stream, const char* format, std::va_list arguments) noexcept KOLRIX_CHECK_PRINTF(2, 0);

// Prints `text` as it is, without formatting: a '%' stays as typed.
void write_colored(std::string_view text) noexcept;
void write_colored(std::FILE* stream, std::string_view text) noexcept;

// The outcome of the calling thread's last call above: empty when the call
// formatted its text and the stream (or console) took it, else the error
// (message() says it in words). Each call sets it.
std::error_code last_error() noexcept;

// Forgets whether stdout and stderr are terminals; the next call asks again.
void recheck_streams() noexcept;

}  // namespace kolrix
#endif

// The calls for C, each the same as its C++ twin above (kolrix_print is
// kolrix::print, and so on).
#if defined(__cplusplus)
extern "C" {
#endif

void kolrix_print(const char* format, ...) KOLRIX_NOEXCEPT KOLRIX_CHECK_PRINTF(1, 2);
void kolrix_fprint(FILE* stream, const char* format, ...) KOLRIX_NOEXCEPT KOLRIX_CHECK_PRINTF(2, 3);
void kolrix_vprint(const char* format, va_list arguments) KOLRIX_NOEXCEPT KOLRIX_CHECK_PRINTF(1, 0);
void kolrix_vfprint(FILE* stream, const char* format, va_list arguments) KOLRIX_NOEXCEPT KOLRIX_CHECK_PRINTF(2, 0);
void kolrix_print_colored(const char* format, ...) KOLRIX_NOEXCEPT KOLRIX_CHECK_PRINTF(1, 2);
void kolrix_fprint_colored(FILE* stream, const char* format, ...) KOLRIX_NOEXCEPT KOLRIX_CHECK_PRINTF(2, 3);
void kolrix_vprint_colored(const char* format, va_list arguments) KOLRIX_NOEXCEPT KOLRIX_CHECK_PRINTF(1, 0);
void kolrix_vfprint_colored(FILE* stream, const char* format, va_list arguments) KOLRIX_NOEXCEPT
    KOLRIX_CHECK_PRINTF(2, 0);

// write_colored: the `size` bytes at `text`, zero bytes among them, as they
// are. A null `text` with a `size` of 0 prints nothing and succeeds; with
// any other size it is refused (EINVAL).
void kolrix_write_colored(FILE* stream, const char* text, size_t size) KOLRIX_NOEXCEPT;

// recheck_streams().
void kolrix_recheck_streams(void) KOLRIX_NOEXCEPT;

// The outcome of the calling thread's last call, C's or C++'s: 0 after one
// that succeeded, else an errno value; a failure of the Windows console
// gives EIO, and kolrix_last_console_error() its system error code
// (GetLastError), which is 0 after any other outcome and on other systems.
int kolrix_last_error(void) KOLRIX_NOEXCEPT;
unsigned long kolrix_last_console_error(void) KOLRIX_NOEXCEPT;

#if defined(__cplusplus)
}
#endif
