// The terminal emulation writing into a C stream, for the library's calls.
#pragma once

#include <cstddef>
#include <cstdio>

#include "console/ansi_console.h"

namespace kolrix::detail {

// Holds the stream's lock (flockfile) while it lives, so that what a call
// hands the stream stays whole against other threads, as one printf would.
// On Windows, where a call's text goes to a stream in one fwrite, it holds
// nothing.
class StreamLock {
public:
    explicit StreamLock(std::FILE* stream) : stream_(stream) {
#if !defined(_WIN32)
        flockfile(stream_);
#endif
    }
    ~StreamLock() {
#if !defined(_WIN32)
        funlockfile(stream_);
#endif
    }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    std::FILE* stream_;
};

// Escape sequences (when `terminal`) or the plain text, handed to the stream.
// While it lives it holds the stream's lock. `as_it_comes`:
// short pieces are gathered, so that a call of short pieces is one fwrite,
// and a long piece (a long %s, a long text between two codes) goes straight
// from where it lies, never copied; that suits a buffered stream, whose
// buffer joins them again. Otherwise (stderr, which writes each fwrite at
// once, and on Windows) the whole call is gathered and handed over in one
// fwrite at the end.
class StreamConsole final : public AnsiConsole {
public:
    StreamConsole(std::FILE* stream, bool terminal, bool as_it_comes);
    StreamConsole(const StreamConsole&) = delete;
    StreamConsole& operator=(const StreamConsole&) = delete;

    bool write(const char* bytes, std::size_t size) override;

    // Sends what is still gathered, the final restore before a trailing line
    // end, and flushes the stream after colors: a line-buffered stream would
    // keep what follows its last line end, and the terminal must have its own
    // colors back when the call returns. Returns 0, or the errno value of
    // the first write that failed, after which nothing more was written.
    int finish();

private:
    // Whether a call to the stream failed: it says so, or it set the
    // stream's error indicator.
    bool failed(bool returned_failure) const;
    void send_gathered();
    void send(const char* bytes, std::size_t size);

    std::FILE* stream_;
    StreamLock lock_;
    bool as_it_comes_;
    bool had_error_;
    int error_ = 0;
};

}  // namespace kolrix::detail
