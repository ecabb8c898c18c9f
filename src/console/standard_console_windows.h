// The Windows console as the standard streams' console. Windows only.
#pragma once

#include "console/ansi_console.h"
#include "console/standard_console.h"

namespace kolrix::detail {

// Held by a library call around all of its console operations, so that no
// other call's changes and text come in between. A call takes it only after
// flushing its C stream, never before: a thread that holds the stream's lock
// (flockfile or _lock_file around calls of its own) and calls the library
// waits for this lock, so a call that held this one while it flushed would
// wait for that thread's stream lock, each thread waiting for the other. No
// test here can show that deadlock: Wine's msvcrt lets go of a stream's lock
// where the C runtime of Windows keeps it, so the order rests on this
// reasoning alone. Never throws.
class ConsoleCallLock {
public:
    ConsoleCallLock();
    ~ConsoleCallLock();
    ConsoleCallLock(const ConsoleCallLock&) = delete;
    ConsoleCallLock& operator=(const ConsoleCallLock&) = delete;
};

// Whether the stream is the terminal of Git Bash, MSYS2 or Cygwin: no
// console, but a named pipe whose name is their pty's (see pty_name.h).
// Such a terminal shows ANSI escape sequences as the terminals of Linux do.
bool is_msys_terminal(StandardStream stream);

// The Windows console. On a console, attributes and text go straight to it;
// the handle is looked up afresh for every operation. When the stream is no
// console (a file, a pipe), the attribute operations fail and the text is
// kept and written unchanged at the end.
//
// On the terminal of Git Bash, MSYS2 or Cygwin it is the terminal emulation
// of Linux instead: escape sequences and text collect and reach the pipe in
// one write at the end, lines end with LF.
//
// With restore_on_interrupt(), from the first color change on, Ctrl+C,
// Ctrl+Break and closing the console window first put back the word found
// before that change (waiting at most about a second for a console operation
// in progress), then end the process as Windows would have. On the terminal
// of Git Bash, MSYS2 or Cygwin, a console control handler that runs while a
// colored run is being written sends the terminal its own colors back, if
// the pipe takes them within about a second. Only a program may ask for
// that: the handler keeps the console to itself once it has run.
class StandardConsole final : public AnsiConsole {
public:
    // `msys_terminal`: what is_msys_terminal(stream) says, asked now or
    // remembered.
    StandardConsole(StandardStream stream, bool msys_terminal)
        : AnsiConsole(msys_terminal), stream_(stream), msys_terminal_(msys_terminal) {}
    explicit StandardConsole(StandardStream stream) : StandardConsole(stream, is_msys_terminal(stream)) {}

    bool read_attributes(Attributes& word) override;
    bool apply_attributes(Attributes word, Change change) override;
    bool write(const char* bytes, std::size_t size) override;

    void restore_on_interrupt() { restore_on_interrupt_ = true; }
    // "\n" on the console and on the terminal of Git Bash, MSYS2 or Cygwin;
    // "\r\n", as Windows tools write, into other files and pipes.
    const char* line_end() const;
    bool flush();
    // After a failed flush, the system's error code (GetLastError), which
    // the library reports.
    unsigned long os_error() const { return error_; }
    void report_error(const char* prefix) const;

private:
    StandardStream stream_;
    bool msys_terminal_;
    bool restore_on_interrupt_ = false;
    unsigned long error_ = 0;
};

}  // namespace kolrix::detail
