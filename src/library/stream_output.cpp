/*
 * Hands a call's formatted text to a C stream once all of it is known. keep_in_place() records how
 * many gathered bytes precede a long piece, and finish() uses that to interleave both kinds in
 * their order.
 */
#include "library/stream_output.h"

#include <cerrno>

namespace kolrix::detail {

int stream_error() {
    return errno != 0 ? errno : EIO;
}

void StreamOutput::keep_in_place(const char* bytes, std::size_t size) {
    InPlace* const piece = in_place_.add();
    if (piece != nullptr) {
        *piece = {output_.size(), bytes, size};
    }
}

int StreamOutput::finish() {
    if (out_of_memory() || in_place_.failed()) {
        return ENOMEM;
    }
    // Several calls on the stream, held together as one printf's text.
    const StreamLock lock(stream_);
    const bool had_error = error_locked(stream_);
    std::size_t sent = 0;
    // With 10 bytes gathered before a piece of 2,000 and 5 after it, the sends are 10, 2,000 and
    // 5.
    for (const InPlace* piece = in_place_.data(); piece != in_place_.data() + in_place_.size(); ++piece) {
        send(output_.data() + sent, piece->at - sent, had_error);
        send(piece->bytes, piece->size, had_error);
        sent = piece->at;
    }
    send(output_.data() + sent, output_.size() - sent, had_error);
    if (colored() && error_ == 0 && stream_failed(stream_, flush_stream(stream_) != 0, had_error)) {
        error_ = stream_error();
    }
    return error_;
}

}  // namespace kolrix::detail
