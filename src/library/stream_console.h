// The terminal emulation writing into a C stream, for the library's calls.
#pragma once

#include <cstddef>
#include <cstdio>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

#include "console/ansi_console.h"

namespace kolrix::detail {

// Holds the stream's lock (flockfile) while it lives, so that what a call
// hands the stream in several calls stays whole against other threads, as
// one printf would. On Windows, where a call's text goes to a stream in one
// fwrite, it holds nothing.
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

// Whether a call to the stream failed: it says so, or it set the stream's
// error indicator (glibc's fwrite into a line-buffered stream returns the
// whole count even when writing out the line fails; only the indicator,
// set during the call, tells it, as printf's -1 does). `had_error`: whether
// the indicator was set before the call.
// (Inline: a call costs more than the test.)
inline bool stream_failed(std::FILE* stream, bool returned_failure, bool had_error) {
    return returned_failure || (!had_error && std::ferror(stream) != 0);
}

// The errno value of a call on a C stream that failed; EIO where it set none.
int stream_error();

// fflush, for a call that set colors. Where the C library tells what a
// stream holds (glibc's __fpending), one that holds nothing is left alone:
// fflush would write nothing and return 0. That saves about 50 instructions
// a call on a terminal, where the line end of a line-buffered stdout has
// already sent the line, and on stderr.
inline int flush_stream(std::FILE* stream) {
#if defined(__GLIBC__)
    if (__fpending(stream) == 0) {
        return 0;
    }
#endif
    return std::fflush(stream);
}

// Escape sequences (when `terminal`) or the plain text, handed to the stream
// under its lock. `gathered`: the whole text is handed over in one fwrite
// at the end, so that a stream that writes each fwrite at once (stderr)
// makes one write. Otherwise short pieces are gathered, up to about a
// stream's buffer, and a piece of 1 kB or more (a long %s, a long text
// between two codes) is handed over from where it lies, never copied: a
// buffered stream joins them again. That saves copying a long text into a
// buffer that grows to hold it: about 66,000 instructions on 64 kB.
class StreamConsole final : public AnsiConsole {
public:
    StreamConsole(std::FILE* stream, bool terminal, bool gathered);
    StreamConsole(const StreamConsole&) = delete;
    StreamConsole& operator=(const StreamConsole&) = delete;

    bool write(const char* bytes, std::size_t size) override;

    // Sends what is still gathered, and flushes the stream after colors: a
    // line-buffered stream would keep what follows its last line end, and
    // the terminal must have its own colors back when the call returns.
    // Returns 0, or the errno value of the first write that failed, after
    // which nothing more was written.
    int finish();

private:
    void send_gathered();
    void send(const char* bytes, std::size_t size);

    std::FILE* stream_;
    StreamLock lock_;
    bool gathered_;
    bool had_error_;
    int error_ = 0;
};

}  // namespace kolrix::detail
