// The conversions that kolrix formats itself: d i u o x X, c, s and "%%",
// with every flag, width, precision and length that the C standard gives
// them, byte for byte as glibc prints them, on every platform.
//
// Each is laid out first, as plain data: padding, a prefix (a sign or "0x"),
// zeros, the body (the digits, the character or the string), padding; then
// emitted, piece by piece, to whatever takes the text.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "format/conversion.h"

namespace kolrix::detail {

// A width and a precision as they apply, '*' arguments read: `precision`
// -1 for none, `width` never negative (a negative '*' width is the '-' flag).
// The '*' arguments as given are kept too, for the C library, which gets a
// conversion as it was written.
struct Field {
    unsigned char flags;
    int width;
    int precision;
    int width_argument;
    int precision_argument;
};

// What one conversion prints, in this order: `before` spaces, the prefix,
// `zeros` zeros, the body, `after` spaces. Counts are of bytes.
struct Layout {
    std::size_t before;
    std::size_t zeros;
    std::size_t after;
    char prefix[2];
    unsigned char prefix_size;
};

// An integer's value: its sign apart, so that every length fits one type.
struct Integer {
    bool negative;
    std::uintmax_t magnitude;
};

// Room for the digits of any integer with a prefix before them: 22 octal
// digits of 64 bits and "0x".
constexpr std::size_t integer_room = 24;

// "00" to "99": two decimal digits a division, as fast formatters write them.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `value` so that they end at `end`; returns
// where they begin. A template on the unsigned type, so that an int's
// digits are divided out in 32 bits: about 10 instructions fewer a division
// than in 64.
template <typename Unsigned>
char* write_decimal(char* end, Unsigned value) {
    while (value >= 100) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        end -= 2;
        end[0] = digit_pairs[pair];
        end[1] = digit_pairs[pair + 1];
    }
    if (value >= 10) {
        const auto pair = static_cast<std::size_t>(value) * 2;
        end -= 2;
        end[0] = digit_pairs[pair];
        end[1] = digit_pairs[pair + 1];
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

// Writes the digits of `value` in the base of `letter` ('d', 'i' and 'u'
// decimal, 'o' octal, 'x' and 'X' hexadecimal in that case) so that they end
// at `end`; returns where they begin. No digit for 0 with a precision of 0.
char* write_digits(char* end, std::uintmax_t value, char letter, int precision);

// Lays out an integer whose digits run from `digits` to `end` (written by
// write_digits, with room for two bytes before them). Where no zeros come
// between the prefix and the digits, the prefix is written before the digits
// and `digits` moves back to it, so that the common case is one piece.
// Returns false when the conversion's text would be longer than INT_MAX
// bytes, which printf refuses.
bool lay_out_integer(const Field& field, char letter, Integer value, char*& digits, const char* end, Layout& layout);

// Lays out a body of `size` bytes that only padding surrounds: a character
// or a string. False as above.
bool lay_out_padded(const Field& field, std::size_t size, Layout& layout);

// Emits a laid-out conversion with its body to `sink`, which takes
// `text(bytes, size)`; empty pieces are left out.
template <typename Sink>
void emit(const Layout& layout, const char* body, std::size_t size, Sink& sink);

// The text printf prints for a null string, where the precision leaves room
// for it (glibc's, and what callers of printf on any platform may expect).
inline constexpr char null_string[] = "(null)";
constexpr std::size_t null_string_size = sizeof null_string - 1;

// Runs of a padding byte, handed over a piece at a time.
inline constexpr char spaces[64] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
};
inline constexpr char zeros[64] = {
    '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
    '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
    '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
};

template <typename Sink>
void fill(const char (&run)[64], std::size_t count, Sink& sink) {
    while (count != 0) {
        const std::size_t piece = count < sizeof run ? count : sizeof run;
        sink.text(run, piece);
        count -= piece;
    }
}

template <typename Sink>
void emit(const Layout& layout, const char* body, std::size_t size, Sink& sink) {
    fill(spaces, layout.before, sink);
    if (layout.prefix_size != 0) {
        sink.text(layout.prefix, layout.prefix_size);
    }
    fill(zeros, layout.zeros, sink);
    if (size != 0) {
        sink.text(body, size);
    }
    fill(spaces, layout.after, sink);
}

}  // namespace kolrix::detail
