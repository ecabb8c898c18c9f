#include "format/conversion.h"

#include <climits>
#include <cstddef>

namespace kolrix::detail {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the digits at `at` into `number`; false when their value does not
// fit an int, which no result of printf could hold anyway.
bool read_number(const char*& at, int& number) {
    long long value = 0;
    for (; is_digit(*at); ++at) {
        value = value * 10 + (*at - '0');
        if (value > INT_MAX) {
            return false;
        }
    }
    number = static_cast<int>(value);
    return true;
}

unsigned char flag_of(char c) {
    switch (c) {
    case '-':
        return left;
    case '+':
        return plus;
    case ' ':
        return space;
    case '#':
        return alternate;
    case '0':
        return zero;
    case '\'':
        return grouping;
    default:
        return 0;
    }
}

}  // namespace

bool parse_conversion(const char* percent, Conversion& conversion) {
    conversion = {0, ArgumentKind::none, Length::none, '%', 0, false, false, 0, -1};
    const char* at = percent + 1;
    if (*at == '%') {
        conversion.size = 2;
        return true;
    }
    // Flags: their order and repetition mean nothing to printf.
    for (unsigned char flag; (flag = flag_of(*at)) != 0; ++at) {
        conversion.flags |= flag;
    }
    // A positional argument ("%1$d", "%*1$d", "%.*1$d") is a number or '*'
    // followed by what is no length and no conversion letter, so it fails
    // below with the unknown ones.
    if (*at == '*') {
        conversion.width_argument = true;
        ++at;
    } else if (!read_number(at, conversion.width)) {
        return false;
    }
    if (*at == '.') {
        ++at;
        conversion.precision = 0;
        if (*at == '*') {
            conversion.precision_argument = true;
            ++at;
        } else if (!read_number(at, conversion.precision)) {
            return false;
        }
    }

    switch (*at) {
    case 'h':
        conversion.length = at[1] == 'h' ? Length::hh : Length::h;
        break;
    case 'l':
        conversion.length = at[1] == 'l' ? Length::ll : Length::l;
        break;
    case 'j':
        conversion.length = Length::j;
        break;
    case 'z':
        conversion.length = Length::z;
        break;
    case 't':
        conversion.length = Length::t;
        break;
    case 'L':
        conversion.length = Length::L;
        break;
    default:
        break;
    }
    if (conversion.length == Length::hh || conversion.length == Length::ll) {
        at += 2;
    } else if (conversion.length != Length::none) {
        ++at;
    }

    conversion.letter = *at;
    conversion.kind = conversion_table.kind(conversion.length, *at);
    conversion.size = static_cast<std::size_t>(at + 1 - percent);
    return conversion.kind != ArgumentKind::none;
}

}  // namespace kolrix::detail
