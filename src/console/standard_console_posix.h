// A POSIX terminal, or a file or pipe, as the standard streams' console.
#pragma once

#include "console/standard_console.h"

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
    void report_error(const char* prefix) const;

private:
    int descriptor_;
    bool restore_on_interrupt_ = false;
    int error_ = 0;
};

}  // namespace kolrix::detail
