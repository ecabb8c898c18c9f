// The console behind this process's standard output, for each platform.
//
// `StdoutConsole` is a Console with more operations for the whole run:
//   const char* line_end() const;    the line end that ends the printed line;
//   bool flush();                    sends what is still held back to
//                                    standard output; false when any output
//                                    failed;
//   void report_error(const char* prefix) const;
//                                    after a failed flush, writes `prefix`
//                                    and what went wrong, in the system's
//                                    words, as one line on standard error.
#pragma once

#if defined(_WIN32)

#include <string>

#include "console/console.h"

namespace kolrix {

// The Windows console. On a console, attributes and text go straight to it.
// When standard output is no console (a file, a pipe), the attribute
// operations fail and the text is kept and written unchanged at the end.
//
// From the first color change on, Ctrl+C, Ctrl+Break and closing the console
// window first put back the word found before that change (waiting at most
// about a second for a console operation in progress), then end the process
// as Windows would have.
class StdoutConsole final : public Console {
public:
    bool read_attributes(Attributes& word) override;
    bool apply_attributes(Attributes word, Change change) override;
    bool write(const char* bytes, std::size_t size) override;

    // "\n" on the console; "\r\n", as Windows tools write, into files and
    // pipes.
    const char* line_end() const;
    bool flush();
    void report_error(const char* prefix) const;

private:
    std::string redirected_;
    unsigned long error_ = 0;
};

}  // namespace kolrix

#else

#include "console/ansi_console.h"

namespace kolrix {

// A terminal when standard output is one; otherwise a detached console whose
// text goes out unchanged. Either way the whole run reaches standard output in
// a single write at the end. The system keeps such a write in one piece on a
// pipe up to PIPE_BUF bytes, and on a file opened for appending; beyond that,
// a write taken in part goes on where it stopped, and a non-blocking output is
// waited for, so no byte is lost.
//
// While a colored run is being written to a terminal, SIGINT, SIGTERM, SIGHUP
// and SIGQUIT first give the terminal its own colors back (waiting at most
// about a second for it to take them), then end the process as they would
// have.
class StdoutConsole final : public AnsiConsole {
public:
    StdoutConsole();

    const char* line_end() const { return "\n"; }
    bool flush();
    void report_error(const char* prefix) const;

private:
    int error_ = 0;
};

}  // namespace kolrix

#endif
