// printf conversions as written in a format: where each one ends, what it
// takes from the arguments, and its flags, width and precision.
#pragma once

#include <cstddef>

namespace kolrix::detail {

// The type of an argument, as printf reads it with va_arg.
enum class ArgumentKind : unsigned char {
    none,       // no argument: "%%", or no conversion that printf defines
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

constexpr bool is_integer(ArgumentKind kind) {
    return kind >= ArgumentKind::int_value && kind <= ArgumentKind::ptrdiff_value;
}

enum class Length : unsigned char { none, hh, h, l, ll, j, z, t, L, count };

// The flags, as bits of Conversion::flags.
enum Flag : unsigned char {
    left = 1,       // '-'
    plus = 2,       // '+'
    space = 4,      // ' '
    alternate = 8,  // '#'
    zero = 16,      // '0'
    grouping = 32,  // '\'' (POSIX): the locale's thousands separator
};

// The kind of argument that each conversion letter takes with each length;
// `none` where printf does not define the pair ("%hs", "%Ld", "%lp"), which
// would leave the argument's type to guesswork, and for every other letter.
struct ConversionTable {
    // Every byte has a row, so that a look-up needs no test of the byte.
    ArgumentKind kinds[static_cast<int>(Length::count)][256] = {};

    constexpr ConversionTable() {
        constexpr ArgumentKind integers[] = {
            ArgumentKind::int_value,  ArgumentKind::int_value,       ArgumentKind::int_value,
            ArgumentKind::long_value, ArgumentKind::long_long_value, ArgumentKind::intmax_value,
            ArgumentKind::size_value, ArgumentKind::ptrdiff_value,
        };
        for (const char* letter = "diouxX"; *letter != '\0'; ++letter) {
            for (int length = 0; length < static_cast<int>(Length::L); ++length) {
                kinds[length][static_cast<unsigned char>(*letter)] = integers[length];
            }
        }
        for (const char* letter = "fFeEgGaA"; *letter != '\0'; ++letter) {
            set(Length::none, *letter, ArgumentKind::double_value);
            set(Length::l, *letter, ArgumentKind::double_value);
            set(Length::L, *letter, ArgumentKind::long_double_value);
        }
        set(Length::none, 'c', ArgumentKind::character);
        set(Length::l, 'c', ArgumentKind::wide_character);
        set(Length::none, 's', ArgumentKind::string);
        set(Length::l, 's', ArgumentKind::wide_string);
        set(Length::none, 'p', ArgumentKind::pointer);
    }
    constexpr void set(Length length, char letter, ArgumentKind kind) {
        kinds[static_cast<int>(length)][static_cast<unsigned char>(letter)] = kind;
    }
    constexpr ArgumentKind kind(Length length, char letter) const {
        return kinds[static_cast<int>(length)][static_cast<unsigned char>(letter)];
    }
};
inline constexpr ConversionTable conversion_table;

// A conversion as written in the format.
struct Conversion {
    // From the '%' to the conversion letter, both included.
    std::size_t size;
    // What the letter takes; `none` for "%%".
    ArgumentKind kind;
    Length length;
    char letter;
    unsigned char flags;
    // A '*' width or precision: an int argument each, before the value.
    bool width_argument;
    bool precision_argument;
    // As written in digits: 0 for none; -1 for none.
    int width;
    int precision;
};

// Reads the conversion whose '%' is at `percent`, in a text that ends with a
// zero byte. False, with `conversion` unspecified, for anything printf cannot
// do soundly one conversion at a time or at all: "%n" at any length (it would
// write through an argument), positional arguments ("%1$d", "%*1$d"), a
// length that does not suit the conversion, anything but "%%" ending in '%',
// an unknown conversion letter, a width or precision beyond INT_MAX, and a
// '%' at the end of the text.
//
// No conversion holds a '[', a ']' or a zero byte.
bool parse_conversion(const char* percent, Conversion& conversion);

// Whether kolrix formats the conversion itself: the integers, characters
// and strings, and "%%". The rest (floating point, pointers, wide
// characters and strings, and the ' flag, which depends on the locale) is
// the C library's.
constexpr bool is_own(const Conversion& conversion) {
    return (conversion.flags & grouping) == 0 &&
           (is_integer(conversion.kind) || conversion.kind == ArgumentKind::character ||
            conversion.kind == ArgumentKind::string || conversion.kind == ArgumentKind::none);
}

}  // namespace kolrix::detail
