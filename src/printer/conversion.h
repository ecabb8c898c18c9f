// One printf conversion at a time: read from a format, then formatted alone
// by the C library with its argument.
//
// Where colors are console calls between pieces of text, a format cannot go
// to the C library in one pass: each conversion is taken out, given its
// argument with the type printf would read, and formatted by snprintf, so its
// result is exactly the C library's own.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "console/console.h"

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

// Reads the conversion whose '%' is at `percent`, in a text that ends with a
// zero byte. False, with `conversion` unspecified, for anything printf cannot
// do soundly one conversion at a time or at all: "%n" at any length (it would
// write through an argument), positional arguments ("%1$d", "%*1$d"), a
// length that does not suit the conversion ("%hs", "%Ld", "%lp"), anything
// but "%%" ending in '%', an unknown conversion letter, a width or precision
// beyond INT_MAX, and a '%' at the end of the text.
//
// No conversion holds a '[', a ']' or a zero byte.
bool parse_conversion(const char* percent, Conversion& conversion);

// Takes the conversion's arguments from `*arguments`, '*' width and precision
// first, each with the type printf reads for it, and writes to the console
// what printf writes for that conversion, in one write (none when empty).
// A negative width from '*' means the '-' flag, a negative precision from '*'
// none at all.
//
// Returns 0, or the errno value of a failure, after which nothing was
// written: what snprintf reports when it fails (EILSEQ for a wide character
// that the locale cannot encode, EOVERFLOW for a result beyond INT_MAX), also
// EOVERFLOW for a '*' width of INT_MIN, and ENOMEM.
int write_conversion(Console& console, const Conversion& conversion, std::va_list* arguments);

// What a conversion takes from the arguments, as far as telling whether it
// can print a bracket goes: numbers and pointers never do, a char or a
// string is looked at, a wide one counts as able to.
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
    // A string with a precision: printf reads no further than that, and it
    // may end without a zero byte, so it is not looked at either.
    bounded_string,
    wide_character,
    wide_string,
};

// The kinds of the arguments that `conversion` takes, '*' ones first, into
// `kinds`; returns how many (0 to 3).
std::size_t argument_kinds(const Conversion& conversion, ArgumentKind (&kinds)[3]);

// Takes one argument of that kind from `*arguments`, and tells whether what
// printf writes for it surely holds no '[' and no ']'.
bool takes_no_bracket(ArgumentKind kind, std::va_list* arguments);

}  // namespace kolrix::detail
