// The Windows console as the standard streams' console. Windows only.
#pragma once

#include "console/standard_console.h"

#include <string>

namespace kolrix::detail {

// Held by a library call around all of its console operations, so that no
// other call's changes and text come in between. A call takes it only after
// flushing its C stream: whoever holds a stream's lock (flockfile) may be
// waiting for this one, so taking a stream's lock while holding it could
// deadlock. Never throws.
class ConsoleCallLock {
public:
    ConsoleCallLock();
    ~ConsoleCallLock();
    ConsoleCallLock(const ConsoleCallLock&) = delete;
    ConsoleCallLock& operator=(const ConsoleCallLock&) = delete;
};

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
