// A growable run of plain values whose first ones live inside the object.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace kolrix::detail {

// What a short line needs is kept on the stack without touching the heap; a
// longer run moves to the heap and doubles as it grows. Growth uses malloc,
// not new, so that running out of memory is a state to report (failed())
// rather than an exception: the library's functions never throw.
template <typename Value, std::size_t inline_count>
class InlineBuffer {
    static_assert(std::is_trivially_copyable_v<Value>, "values are moved with memcpy");

public:
    InlineBuffer() = default;
    InlineBuffer(const InlineBuffer&) = delete;
    InlineBuffer& operator=(const InlineBuffer&) = delete;
    ~InlineBuffer() {
        if (data_ != inline_) {
            std::free(data_);
        }
    }

    // Appends `count` values. Once memory has run out, what is appended
    // means nothing: the owner reports failed() instead.
    void append(const Value* values, std::size_t count) {
        if (count > room() && !grow(count)) {
            return;
        }
        copy(end_, values, count * sizeof(Value));
        end_ += count;
    }
    void push_back(const Value& value) { append(&value, 1); }
    // Room for `count` more values at the end, for the caller to fill; null
    // when memory has run out.
    Value* extend(std::size_t count) {
        if (count > room() && !grow(count)) {
            return nullptr;
        }
        end_ += count;
        return end_ - count;
    }
    // A new value at the end, left for the caller to fill; null when memory
    // has run out.
    Value* add() {
        if (end_ == limit_ && !grow(1)) {
            return nullptr;
        }
        return end_++;
    }

    // Room for `count` more values without growing; false when memory has
    // run out.
    bool reserve(std::size_t count) { return count <= room() || grow(count); }
    // The room at the end that is there without growing, for a writer that
    // fills what fits and tells how much it needed.
    Value* end() { return end_; }
    std::size_t room() const { return static_cast<std::size_t>(limit_ - end_); }

    Value* data() { return data_; }
    const Value* data() const { return data_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - data_); }
    void clear() { end_ = data_; }
    // Whether an append was lost for want of memory.
    bool failed() const { return failed_; }

private:
    // Copies `size` bytes. A run of up to 16 (most runs of a format's text
    // between its codes and conversions) is copied in place, in two moves
    // that may overlap, with no call of memcpy: that saves about 14
    // instructions on a status line. GCC cannot tell that a short array of
    // the caller's (the two bytes a painter holds back) never takes the
    // longer moves, and would warn.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#if __GNUC__ >= 11
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#endif
    static void copy(Value* to, const Value* from, std::size_t size) {
        auto* const out = reinterpret_cast<unsigned char*>(to);
        const auto* const in = reinterpret_cast<const unsigned char*>(from);
        if (size > 16) {
            std::memcpy(out, in, size);
        } else if (size >= 8) {
            move_ends<8>(out, in, size);
        } else if (size >= 4) {
            move_ends<4>(out, in, size);
        } else if (size >= 2) {
            move_ends<2>(out, in, size);
        } else if (size == 1) {
            *out = *in;
        }
    }
    // The first and the last `part` bytes of `size` (`part` to 2 `part`).
    template <std::size_t part>
    static void move_ends(unsigned char* out, const unsigned char* in, std::size_t size) {
        unsigned char first[part];
        unsigned char last[part];
        std::memcpy(first, in, part);
        std::memcpy(last, in + size - part, part);
        std::memcpy(out, first, part);
        std::memcpy(out + size - part, last, part);
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    bool grow(std::size_t more) {
        const std::size_t size = this->size();
        if (failed_ || more > static_cast<std::size_t>(-1) / 2 / sizeof(Value) - size) {
            failed_ = true;
            return false;
        }
        std::size_t capacity = static_cast<std::size_t>(limit_ - data_) * 2;
        if (capacity < size + more) {
            capacity = size + more;
        }
        void* const grown = data_ == inline_ ? std::malloc(capacity * sizeof(Value))
                                             : std::realloc(static_cast<void*>(data_), capacity * sizeof(Value));
        if (grown == nullptr) {
            failed_ = true;
            return false;
        }
        if (data_ == inline_) {
            std::memcpy(grown, inline_, size * sizeof(Value));
        }
        data_ = static_cast<Value*>(grown);
        end_ = data_ + size;
        limit_ = data_ + capacity;
        return true;
    }

    Value inline_[inline_count];
    // The values from data_ to end_, and room up to limit_.
    Value* data_ = inline_;
    Value* end_ = inline_;
    Value* limit_ = inline_ + inline_count;
    bool failed_ = false;
};

// Bytes: a text of up to 4 kB is assembled on the stack.
class ByteBuffer : public InlineBuffer<char, 4096> {
public:
    std::string_view view() const { return {data(), size()}; }
};

// Text formatted for a moment before it is handed on: 1 kB on the stack,
// where it joins a call's 4 kB of gathered text (a thread with the least
// stack that the system gives has 16 kB), the heap beyond.
using ScratchBuffer = InlineBuffer<char, 1024>;

}  // namespace kolrix::detail
