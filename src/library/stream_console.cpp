#include "library/stream_console.h"

#include <cerrno>

namespace kolrix::detail {
namespace {

#if defined(_WIN32)
// msvcrt gives stdout no buffer of its own between printf calls: each fwrite
// is written at once, so the call is gathered into one.
constexpr bool can_write_as_it_comes = false;
#else
constexpr bool can_write_as_it_comes = true;
#endif

// A piece this long goes to the stream from where it lies; shorter ones are
// gathered, up to about a stream's buffer, and go in one fwrite.
constexpr std::size_t direct_piece = 1024;
constexpr std::size_t gathered_limit = 8 * 1024;

}  // namespace

StreamConsole::StreamConsole(std::FILE* stream, bool terminal, bool as_it_comes)
    : AnsiConsole(terminal),
      stream_(stream),
      lock_(stream),
      as_it_comes_(can_write_as_it_comes && as_it_comes),
      had_error_(std::ferror(stream) != 0) {}

bool StreamConsole::failed(bool returned_failure) const {
    // glibc's fwrite into a line-buffered stream returns the whole count
    // even when writing out the line fails; only the stream's error
    // indicator, set during the call, tells it, as printf's -1 does.
    return returned_failure || (!had_error_ && std::ferror(stream_) != 0);
}

void StreamConsole::send(const char* bytes, std::size_t size) {
    if (error_ != 0 || size == 0) {
        return;
    }
    if (failed(std::fwrite(bytes, 1, size, stream_) != size)) {
        error_ = errno != 0 ? errno : EIO;
    }
}

void StreamConsole::send_gathered() {
    send(output_.data(), output_.size());
    clear_output();
}

bool StreamConsole::write(const char* bytes, std::size_t size) {
    if (as_it_comes_ && size >= direct_piece) {
        send_gathered();
        // A line end at the very end stays behind, gathered, so that the
        // final restore can still go before it.
        const bool line_end = bytes[size - 1] == '\n';
        send(bytes, line_end ? size - 1 : size);
        if (line_end) {
            AnsiConsole::write("\n", 1);
        }
        return error_ == 0;
    }
    AnsiConsole::write(bytes, size);
    if (as_it_comes_ && output_.size() >= gathered_limit) {
        send_gathered();
    }
    return error_ == 0;
}

int StreamConsole::finish() {
    if (out_of_memory() && error_ == 0) {
        error_ = ENOMEM;
    }
    restore_before_line_end();
    send_gathered();
    if (colored() && error_ == 0) {
        if (failed(std::fflush(stream_) != 0)) {
            error_ = errno != 0 ? errno : EIO;
        }
    }
    return error_;
}

}  // namespace kolrix::detail
