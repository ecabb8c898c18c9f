// The consoles behind this process's standard output and standard error.
//
// Each platform has a `StandardConsole` of its own, in its own header, with
// the same operations beyond those of a Console. The program uses one for
// its whole run; the library, on Windows, one for each call that reaches the
// console (its console operations, flush() and the system's error code):
//   void restore_on_interrupt();     give the console its colors back when
//                                    the run is ended from outside;
//   const char* line_end() const;    the line end that ends a printed line;
//   bool flush();                    sends what is still held back to the
//                                    stream; false when any output failed;
//   void report_error(const char* prefix) const;
//                                    after a failed flush, writes `prefix`
//                                    and what went wrong, in the system's
//                                    words, as one line on standard error.
// The program is written against these; a platform whose class lacks one
// does not build.
#pragma once

#include "console/console.h"

namespace kolrix::detail {

enum class StandardStream : unsigned char { output, error };

// Whether the stream is a terminal (isatty) or, on Windows, a console; the
// terminals of Git Bash, MSYS2 and Cygwin are none (is_msys_terminal tells
// those).
bool is_terminal(StandardStream stream);

}  // namespace kolrix::detail

#if defined(_WIN32)
#include "console/standard_console_windows.h"
#else
#include "console/standard_console_posix.h"
#endif
