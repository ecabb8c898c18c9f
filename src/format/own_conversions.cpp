/*
 * Writes an integer's digits backwards from the end of the caller's buffer, then computes the
 * prefix, zeros and spaces that go around a body. write_digits must run before lay_out_integer,
 * which takes the digit count from where the digits begin. Both layout functions end in pad, which
 * sets the spaces and refuses a total beyond INT_MAX. They only fill a Layout; emit turns it into
 * text.
 */
#include "format/own_conversions.h"

#include <cstring>

namespace kolrix::detail {
namespace {

// Padding that makes `size` bytes `width` wide, and the total, which must not
// pass INT_MAX.
bool pad(const Field& field, std::size_t size, Layout& layout) {
    const auto width = static_cast<std::size_t>(field.width);
    const std::size_t padding = width > size ? width - size : 0;
    // The size already counts prefix and zeros, so "%+.2147483647d" of 5 comes to INT_MAX + 1 and
    // is refused even without a width.
    if (size + padding > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    if ((field.flags & left) != 0) {
        layout.before = 0;
        layout.after = padding;
    } else {
        layout.before = padding;
        layout.after = 0;
    }
    return true;
}

}  // namespace

char* write_digits(char* end, std::uintmax_t value, char letter, int precision) {
    if (value == 0 && precision == 0) {
        return end;
    }
    switch (letter) {
    case 'o':
        // The test comes last so that 0 still gets one digit.
        do {
            *--end = static_cast<char>('0' + (value & 7));
            value >>= 3;
        } while (value != 0);
        return end;
    case 'x':
    case 'X': {
        const char* const digits = letter == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
            *--end = digits[value & 15];
            value >>= 4;
        } while (value != 0);
        return end;
    }
    default:
        return value <= UINT_MAX ? write_decimal(end, static_cast<unsigned>(value)) : write_decimal(end, value);
    }
}

bool lay_out_integer(const Field& field, char letter, Integer value, char*& digits, const char* end, Layout& layout) {
    auto size = static_cast<std::size_t>(end - digits);
    // The precision is the fewest digits; '#' on octal makes the first a 0.
    std::size_t precision = field.precision < 0 ? 1 : static_cast<std::size_t>(field.precision);
    layout.prefix_size = 0;
    if (letter == 'd' || letter == 'i') {
        if (value.negative) {
            layout.prefix[layout.prefix_size++] = '-';
        } else if ((field.flags & plus) != 0) {
            layout.prefix[layout.prefix_size++] = '+';
        } else if ((field.flags & space) != 0) {
            layout.prefix[layout.prefix_size++] = ' ';
        }
    } else if ((field.flags & alternate) != 0) {
        if (letter == 'o') {
            // "%#o" of 8 has the digits "10", so the precision becomes 3 and one zero makes "010".
            // "%#.0o" of 0 has no digits and gets its single 0 here.
            if (precision <= size && (size == 0 || *digits != '0')) {
                precision = size + 1;
            }
        } else if ((letter == 'x' || letter == 'X') && value.magnitude != 0) {
            layout.prefix[layout.prefix_size++] = '0';
            layout.prefix[layout.prefix_size++] = letter;
        }
    }
    std::size_t zero_count = precision > size ? precision - size : 0;
    // '0' pads with zeros after the prefix, unless a precision or '-' is given.
    if (field.precision < 0 && (field.flags & (zero | left)) == zero) {
        // "%+05d" of 42 shows 3 bytes, so two zeros make "+0042" and pad finds no spaces to add.
        const std::size_t shown = layout.prefix_size + zero_count + size;
        const auto width = static_cast<std::size_t>(field.width);
        if (width > shown) {
            zero_count += width - shown;
        }
    }
    // The prefix size is cleared after the copy, or the prefix would be counted and emitted twice.
    if (zero_count == 0 && layout.prefix_size != 0) {
        digits -= layout.prefix_size;
        std::memcpy(digits, layout.prefix, layout.prefix_size);
        size += layout.prefix_size;
        layout.prefix_size = 0;
    }
    layout.zeros = zero_count;
    return pad(field, layout.prefix_size + zero_count + size, layout);
}

bool lay_out_padded(const Field& field, std::size_t size, Layout& layout) {
    layout.zeros = 0;
    layout.prefix_size = 0;
    return pad(field, size, layout);
}

}  // namespace kolrix::detail
