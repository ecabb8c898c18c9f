/*
 * Passes a console's bytes to a C stream in order. write() collects short pieces in output_, while
 * a long one, unless everything is gathered, goes straight on. The first failure stays in error_
 * and turns later sends into no-ops, so finish(), called last, can report it.
 */
#include "library/stream_console.h"

#include <cerrno>

namespace kolrix::detail {
namespace {

// A piece this long goes to the stream from where it lies; shorter ones are
// gathered, up to about a stream's buffer, and go in one fwrite.
constexpr std::size_t direct_piece = 1024;
constexpr std::size_t gathered_limit = 8 * 1024;

}  // namespace

int stream_error() {
    return errno != 0 ? errno : EIO;
}

StreamConsole::StreamConsole(std::FILE* stream, bool terminal, bool gathered)
    : AnsiConsole(terminal),
      stream_(stream),
      lock_(stream),
      gathered_(gathered),
      had_error_(std::ferror(stream) != 0) {}

void StreamConsole::send(const char* bytes, std::size_t size) {
    if (error_ != 0 || size == 0) {
        return;
    }
    if (stream_failed(stream_, std::fwrite(bytes, 1, size, stream_) != size, had_error_)) {
        error_ = stream_error();
    }
}

void StreamConsole::send_gathered() {
    send(output_.data(), output_.size());
    clear_output();
}

bool StreamConsole::write(const char* bytes, std::size_t size) {
    if (gathered_) {
        AnsiConsole::write(bytes, size);
        return true;
    }
    if (size >= direct_piece) {
        // Earlier short pieces must leave first, or the long one would overtake them.
        send_gathered();
        send(bytes, size);
        return error_ == 0;
    }
    AnsiConsole::write(bytes, size);
    // Checked after the append, so 8,191 gathered bytes and a plain piece of 1,023 go out as
    // 9,214.
    if (output_.size() >= gathered_limit) {
        send_gathered();
    }
    return error_ == 0;
}

int StreamConsole::finish() {
    // Set before send_gathered(), so that send() then writes nothing more.
    if (out_of_memory() && error_ == 0) {
        error_ = ENOMEM;
    }
    send_gathered();
    if (colored() && error_ == 0 && stream_failed(stream_, flush_stream(stream_) != 0, had_error_)) {
        error_ = stream_error();
    }
    return error_;
}

}  // namespace kolrix::detail
