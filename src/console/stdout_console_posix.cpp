/*
 * Sends the collected text to standard output with write, a call at a time until none is left, and
 * keeps a failure's errno for error_text to put into words.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/stdout_console.h"

namespace kolrix {

StdoutConsole::StdoutConsole() : AnsiConsole(isatty(STDOUT_FILENO) == 1) {}

bool StdoutConsole::flush() {
    const char* next = output_.data();
    std::size_t left = output_.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, left);
        if (written > 0) {
            next += written;
            left -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that returns 0 sets no errno; EIO keeps flush from reporting success with
            // bytes left.
            error_ = written < 0 ? errno : EIO;
            break;
        }
    }
    output_.clear();
    return error_ == 0;
}

const char* StdoutConsole::error_text() const {
    return std::strerror(error_);
}

}  // namespace kolrix
