// What one library call hands to a C stream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

#include "console/ansi_console.h"
#include "console/inline_buffer.h"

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

// fwrite, ferror and fflush for a thread that holds the stream's lock
// (StreamLock): where the C library has forms that do not take the lock
// again (glibc's *_unlocked), they pay for the lock itself, so that one
// call's fwrite, its checks and its flush under the lock cost what one
// locking fwrite and two ferror would.
inline std::size_t write_locked(const char* bytes, std::size_t size, std::FILE* stream) {
#if defined(__GLIBC__)
    return fwrite_unlocked(bytes, 1, size, stream);
#else
    return std::fwrite(bytes, 1, size, stream);
#endif
}
inline bool error_locked(std::FILE* stream) {
#if defined(__GLIBC__)
    return ferror_unlocked(stream) != 0;
#else
    return std::ferror(stream) != 0;
#endif
}

// Whether a call to the stream failed: it says so, or it set the stream's
// error indicator (glibc's fwrite into a line-buffered stream returns the
// whole count even when writing out the line fails; only the indicator,
// set during the call, tells it, as printf's -1 does). `had_error`: whether
// the indicator was set before the call. For a thread that holds the lock.
// (Inline: a call costs more than the test.)
inline bool stream_failed(std::FILE* stream, bool returned_failure, bool had_error) {
    return returned_failure || (!had_error && error_locked(stream));
}

// The errno value of a call on a C stream that failed; EIO where it set none.
int stream_error();

// fflush, for a call that set colors. Where the C library tells what a
// stream holds (glibc's __fpending), one that holds nothing is left alone:
// fflush would write nothing and return 0. That saves about 50 instructions
// a call on a terminal, where the line end of a line-buffered stdout has
// already sent the line, and on stderr.
// For a thread that holds the lock.
inline int flush_stream(std::FILE* stream) {
#if defined(__GLIBC__)
    if (__fpending(stream) == 0) {
        return 0;
    }
    return fflush_unlocked(stream);
#else
    return std::fflush(stream);
#endif
}

// The terminal emulation (where `terminal`) or the plain text of one call,
// kept until the call has formatted all of it, then handed to the stream by
// finish(): so a conversion refused halfway prints nothing.
//
// `at_once`: the whole text goes in one fwrite, copied once into this
// object, for a stream that writes each fwrite at once (stderr: one write
// for the call). Otherwise a piece of lasting text of 1 kB or more (a long
// %s) is not copied: finish() hands it to the stream from where it lies,
// between the fwrites of what was gathered before and after it. That saves
// copying a long text into memory that grows to hold it: about 66,000
// instructions on 64 kB. Whatever finish() hands over, it does under the
// stream's lock.
//
// A text of up to 4 kB is gathered on the stack, without the heap.
class StreamOutput final : public AnsiConsole {
public:
    StreamOutput(std::FILE* stream, bool terminal, bool at_once)
        : AnsiConsole(terminal), stream_(stream), at_once_(at_once) {}
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    bool write(const char* bytes, std::size_t size) override {
        if (size >= kept_in_place && keeps_in_place(bytes, size)) {
            keep_in_place(bytes, size);
        } else {
            output_.append(bytes, size);
        }
        return true;
    }
    void lasting_text(const char* begin, const char* end) {
        lasting_begin_ = begin;
        lasting_end_ = end;
    }

    // Hands the text to the stream, and flushes the stream after colors: a
    // line-buffered stream would keep what follows its last line end, and
    // the terminal must have its own colors back when the call returns.
    // Returns 0; ENOMEM where memory ran out for what was kept, and then
    // nothing is written; or the errno value of the stream's first call that
    // failed, after which nothing more is written.
    int finish();

private:
    // A piece of lasting text at least this long stays where it lies.
    static constexpr std::size_t kept_in_place = 1024;

    // A piece of lasting text, and where it goes among the gathered bytes.
    struct InPlace {
        std::size_t at;
        const char* bytes;
        std::size_t size;
    };

    bool keeps_in_place(const char* bytes, std::size_t size) const {
        const std::less_equal<const char*> not_after;
        return !at_once_ && lasting_begin_ != nullptr && not_after(lasting_begin_, bytes) &&
               (lasting_end_ == nullptr || not_after(bytes + size, lasting_end_));
    }
    void keep_in_place(const char* bytes, std::size_t size);
    // Writes `size` bytes, unless a write has failed.
    void send(const char* bytes, std::size_t size, bool had_error) {
        if (error_ == 0 && size != 0 && stream_failed(stream_, write_locked(bytes, size, stream_) != size, had_error)) {
            error_ = stream_error();
        }
    }

    std::FILE* stream_;
    bool at_once_;
    int error_ = 0;
    const char* lasting_begin_ = nullptr;
    const char* lasting_end_ = nullptr;
    InlineBuffer<InPlace, 4> in_place_;
};

}  // namespace kolrix::detail
