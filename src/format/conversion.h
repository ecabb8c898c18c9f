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
#include <cstdint>
#include <cwchar>
#include <type_traits>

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

enum class Length : unsigned char { none, hh, h, l, ll, j, z, t, L, count };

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
    // A '*' width or precision, each an int argument before the value.
    bool width_argument;
    bool precision_argument;
    // Whether a precision is given: a string need not end in a zero byte then.
    bool precision;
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
bool parse_longer_conversion(const char* percent, Conversion& conversion);
inline bool parse_conversion(const char* percent, Conversion& conversion) {
    // Most conversions are a letter alone ("%d", "%s"): read where they
    // stand, this saves about 150 instructions on a status line of three.
    const ArgumentKind alone = conversion_table.kind(Length::none, percent[1]);
    if (alone != ArgumentKind::none) {
        conversion = {2, alone, false, false, false};
        return true;
    }
    // Read into an object of its own, so that the caller's can stay in
    // registers (5 to 25 instructions a status line).
    Conversion longer;
    const bool parsed = parse_longer_conversion(percent, longer);
    conversion = longer;
    return parsed;
}

// Whether what an argument of this kind prints may hold a line end.
constexpr bool may_print_line_end(ArgumentKind kind) {
    return kind == ArgumentKind::character || kind == ArgumentKind::string || kind == ArgumentKind::wide_character ||
           kind == ArgumentKind::wide_string;
}

// Whether a conversion may print nothing at all: a string, or an integer
// with a precision (of 0, for the value 0).
constexpr bool may_print_nothing(const Conversion& conversion) {
    return conversion.kind == ArgumentKind::string || conversion.kind == ArgumentKind::wide_string ||
           (conversion.precision && conversion.kind >= ArgumentKind::int_value &&
            conversion.kind <= ArgumentKind::ptrdiff_value);
}

constexpr bool is_wide(ArgumentKind kind) {
    return kind == ArgumentKind::wide_character || kind == ArgumentKind::wide_string;
}

// A wide character is passed to printf promoted: as an int where wint_t is
// narrower (Windows), as itself elsewhere.
using WideCharacter = std::conditional_t<(sizeof(std::wint_t) < sizeof(int)), int, std::wint_t>;

// Takes one argument of that kind from `*arguments`, as printf would.
// (Inline: a call costs more than taking an int.)
inline void skip_argument(ArgumentKind kind, std::va_list* arguments) {
    // The most common kind first, without the switch's jump through a table.
    if (kind == ArgumentKind::int_value) {
        va_arg(*arguments, int);
        return;
    }
    switch (kind) {
    case ArgumentKind::none:
        break;
    case ArgumentKind::int_value:
    case ArgumentKind::character:
        va_arg(*arguments, int);
        break;
    case ArgumentKind::long_value:
        va_arg(*arguments, long);
        break;
    case ArgumentKind::long_long_value:
        va_arg(*arguments, long long);
        break;
    case ArgumentKind::intmax_value:
        va_arg(*arguments, std::intmax_t);
        break;
    case ArgumentKind::size_value:
        va_arg(*arguments, std::size_t);
        break;
    case ArgumentKind::ptrdiff_value:
        va_arg(*arguments, std::ptrdiff_t);
        break;
    case ArgumentKind::double_value:
        va_arg(*arguments, double);
        break;
    case ArgumentKind::long_double_value:
        va_arg(*arguments, long double);
        break;
    case ArgumentKind::pointer:
        va_arg(*arguments, void*);
        break;
    case ArgumentKind::string:
        va_arg(*arguments, const char*);
        break;
    case ArgumentKind::wide_string:
        va_arg(*arguments, const wchar_t*);
        break;
    case ArgumentKind::wide_character:
        va_arg(*arguments, WideCharacter);
        break;
    }
}

// Takes the '*' arguments of `conversion`, which come before its value.
inline void skip_stars(const Conversion& conversion, std::va_list* arguments) {
    if (conversion.width_argument) {
        va_arg(*arguments, int);
    }
    if (conversion.precision_argument) {
        va_arg(*arguments, int);
    }
}

// Takes what `conversion` takes: its '*' arguments, then its value.
inline void skip_arguments(const Conversion& conversion, std::va_list* arguments) {
    skip_stars(conversion, arguments);
    skip_argument(conversion.kind, arguments);
}

}  // namespace kolrix::detail
