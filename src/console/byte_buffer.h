// A growable run of bytes whose first kilobyte lives inside the object.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kolrix::detail {

// A short line, the common case, is assembled on the stack without touching
// the heap; a longer one moves to the heap and doubles as it grows. Growth
// uses malloc, not new, so that running out of memory is a state to report
// (failed()) rather than an exception: the library's functions never throw.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() {
        if (data_ != inline_) {
            std::free(data_);
        }
    }

    // Appends `size` bytes; once memory has run out, appends nothing more.
    void append(const char* bytes, std::size_t size) {
        if (failed_ || (size > capacity_ - size_ && !grow(size))) {
            return;
        }
        std::memcpy(data_ + size_, bytes, size);
        size_ += size;
    }

    std::string_view view() const { return {data_, size_}; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // Whether an append was lost for want of memory.
    bool failed() const { return failed_; }

private:
    bool grow(std::size_t more) {
        if (more > static_cast<std::size_t>(-1) / 2 - size_) {
            failed_ = true;
            return false;
        }
        std::size_t capacity = capacity_ * 2;
        if (capacity < size_ + more) {
            capacity = size_ + more;
        }
        char* const grown =
            static_cast<char*>(data_ == inline_ ? std::malloc(capacity) : std::realloc(data_, capacity));
        if (grown == nullptr) {
            failed_ = true;
            return false;
        }
        if (data_ == inline_) {
            std::memcpy(grown, inline_, size_);
        }
        data_ = grown;
        capacity_ = capacity;
        return true;
    }

    char inline_[1024];
    char* data_ = inline_;
    std::size_t size_ = 0;
    std::size_t capacity_ = sizeof inline_;
    bool failed_ = false;
};

}  // namespace kolrix::detail
