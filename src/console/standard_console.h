// The consoles behind this process's standard output and standard error, for
// each platform.
//
// A `StandardConsole` is a Console with more operations for a whole run:
//   void restore_on_interrupt();     for the program's own run: see below;
//   const char* line_end() const;    the line end that ends a printed line;
//   bool flush();                    sends what is still held back to the
//                                    stream; false when any output failed;
//   unsigned long os_error() const;  after a failed flush, the system's error
//                                    number (errno; on Windows, the error
//                                    code of GetLastError);
//   void report_error(const char* prefix) const;
//                                    after a failed flush, writes `prefix`
//                                    and what went wrong, in the system's
//                                    words, as one line on standard error.
#pragma once

#include "console/console.h"

namespace kolrix::detail {

enum class StandardStream : unsigned char { output, error };

// Whether the stream is a terminal (isatty) or, on Windows, a console.
bool is_terminal(StandardStream stream);

}  // namespace kolrix::detail

#if defined(_WIN32)

#include <string>

namespace kolrix::detail {

// The Windows console. On a console, attributes and text go straight to it;
// the handle is looked up afresh for every operation. When the stream is no
// console (a file, a pipe), the attribute operations fail and the text is
// kept and written unchanged at the end.
//
// With restore_on_interrupt(), from the first color change on, Ctrl+C,
// Ctrl+Break and closing the console window first put back the word found
// before that change (waiting at most about a second for a console operation
// in progress), then end the process as Windows would have. Only a program
// may ask for that: the handler keeps the console to itself once it has run.
class StandardConsole final : public Console {
public:
    explicit StandardConsole(StandardStream stream) : stream_(stream) {}

    bool read_attributes(Attributes& word) override;
    bool apply_attributes(Attributes word, Change change) override;
    bool write(const char* bytes, std::size_t size) override;

    void restore_on_interrupt() { restore_on_interrupt_ = true; }
    // "\n" on the console; "\r\n", as Windows tools write, into files and
    // pipes.
    const char* line_end() const;
    bool flush();
    unsigned long os_error() const { return error_; }
    void report_error(const char* prefix) const;

private:
    StandardStream stream_;
    bool restore_on_interrupt_ = false;
    std::string redirected_;
    unsigned long error_ = 0;
};

}  // namespace kolrix::detail

#else

#include "console/ansi_console.h"

namespace kolrix::detail {

// A terminal when the stream is one; otherwise a detached console whose text
// goes out unchanged. Either way the whole run reaches the stream in a single
// write at the end. The system keeps such a write in one piece on a pipe up to
// PIPE_BUF bytes, and on a file opened for appending; beyond that, a write
// taken in part goes on where it stopped, and a non-blocking output is waited
// for, so no byte is lost.
//
// With restore_on_interrupt(), while a colored run is being written to a
// terminal, SIGINT, SIGTERM, SIGHUP and SIGQUIT first give the terminal its
// own colors back (waiting at most about a second for it to take them), then
// end the process as they would have. Only a program may ask for that: it
// installs signal handlers.
class StandardConsole final : public AnsiConsole {
public:
    // `terminal`: what is_terminal(stream) says, asked now or remembered.
    StandardConsole(StandardStream stream, bool terminal);
    explicit StandardConsole(StandardStream stream) : StandardConsole(stream, is_terminal(stream)) {}

    void restore_on_interrupt() { restore_on_interrupt_ = true; }
    const char* line_end() const { return "\n"; }
    bool flush();
    unsigned long os_error() const { return static_cast<unsigned long>(error_); }
    void report_error(const char* prefix) const;

private:
    int descriptor_;
    bool restore_on_interrupt_ = false;
    int error_ = 0;
};

}  // namespace kolrix::detail

#endif
