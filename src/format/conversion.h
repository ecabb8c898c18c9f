// printf conversions as written in a format: where each one ends, whether it
// can be done soundly, and what it takes from the arguments.
//
// The formatting itself is always the C library's: a run of the format is
// handed to vsnprintf as it is written, with the caller's arguments. What is
// read here lets the caller cut the format into such runs and step its own
// argument list past each one.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace kolrix::detail {

// The flags of a conversion, one bit each; their order and repetition in the
// format mean nothing to printf.
enum ConversionFlag : unsigned char {
    flag_left = 0x01,       // '-'
    flag_sign = 0x02,       // '+'
    flag_space = 0x04,      // ' '
    flag_alternate = 0x08,  // '#'
    flag_zero = 0x10,       // '0'
    flag_grouping = 0x20,   // '\'' (POSIX)
};

enum class Length : unsigned char { none, hh, h, l, ll, j, z, t, L };

// A conversion as written in the format.
struct Conversion {
    unsigned char flags = 0;
    // Absent when negative. When taken from an argument ('*'), the value
    // here means nothing.
    int width = -1;
    bool width_argument = false;
    // Absent when negative; a lone '.' is a precision of 0.
    int precision = -1;
    bool precision_argument = false;
    Length length = Length::none;
    // The conversion letter, or '%' for "%%".
    char type = '\0';
    // From the '%' to the conversion letter, both included.
    std::size_t size = 0;
};

// The type of an argument, as printf reads it with va_arg.
enum class ArgumentKind : unsigned char {
    int_value,  // also a '*' width or precision, and everything promoted to int
    long_value,
    long_long_value,
    intmax_value,
    size_value,
    ptrdiff_value,
    double_value,
    long_double_value,
    pointer,
    character,
    string,
    wide_character,
    wide_string,
};

// What a letter after a '%' is when it stands alone ("%d", "%s"), as in most
// conversions of a format: 1 + the kind of argument it takes, or 0 where it
// is no whole conversion by itself.
struct Letters {
    unsigned char alone[256] = {};
    constexpr Letters() {
        for (const char* letter = "diouxX"; *letter != '\0'; ++letter) {
            set(*letter, ArgumentKind::int_value);
        }
        for (const char* letter = "fFeEgGaA"; *letter != '\0'; ++letter) {
            set(*letter, ArgumentKind::double_value);
        }
        set('c', ArgumentKind::character);
        set('s', ArgumentKind::string);
        set('p', ArgumentKind::pointer);
    }
    constexpr void set(char letter, ArgumentKind kind) {
        alone[static_cast<unsigned char>(letter)] = static_cast<unsigned char>(1 + static_cast<int>(kind));
    }
};
inline constexpr Letters letters;

// Reads the conversion whose '%' is at `percent`, in a text that ends with a
// zero byte. False, with `conversion` unspecified, for anything printf cannot
// do soundly one conversion at a time or at all: "%n" at any length (it would
// write through an argument), positional arguments ("%1$d", "%*1$d"), a
// length that does not suit the conversion ("%hs", "%Ld", "%lp"), anything
// but "%%" ending in '%', an unknown conversion letter, a width or precision
// beyond INT_MAX, and a '%' at the end of the text.
//
// No conversion holds a '[', a ']' or a zero byte.
//
// A letter alone is read here, where it stands; anything longer by
// parse_longer_conversion.
bool parse_longer_conversion(const char* percent, Conversion& conversion);
inline bool parse_conversion(const char* percent, Conversion& conversion) {
    if (letters.alone[static_cast<unsigned char>(percent[1])] != 0) {
        conversion = Conversion{};
        conversion.type = percent[1];
        conversion.size = 2;
        return true;
    }
    return parse_longer_conversion(percent, conversion);
}

// The kinds of the arguments that `conversion` takes, '*' ones first, into
// `kinds`; returns how many (0 to 3).
std::size_t argument_kinds(const Conversion& conversion, ArgumentKind (&kinds)[3]);

// Takes one argument of that kind from `*arguments`, as printf would.
void skip_argument(ArgumentKind kind, std::va_list* arguments);

}  // namespace kolrix::detail
