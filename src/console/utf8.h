// Cutting UTF-8 text into pieces between characters.
#pragma once

#include <cstddef>

namespace kolrix::detail {

constexpr bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length of the first piece of `size` bytes of UTF-8 that is at most
// `limit` bytes long and ends between two characters: a piece converted on
// its own then never splits a character, nor a surrogate pair in UTF-16.
// Bytes that are no valid UTF-8 may be cut anywhere; they convert to U+FFFD
// either way.
constexpr std::size_t utf8_piece(const char* bytes, std::size_t size, std::size_t limit) {
    if (size <= limit) {
        return size;
    }
    std::size_t end = limit;
    // A character takes at most four bytes: at most three continue it.
    for (int back = 0; back < 3 && end > 0 && is_utf8_continuation(bytes[end]); ++back) {
        --end;
    }
    return end == 0 || is_utf8_continuation(bytes[end]) ? limit : end;
}

}  // namespace kolrix::detail
