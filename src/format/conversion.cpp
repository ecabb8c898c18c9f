#include "format/conversion.h"

#include <climits>
#include <cstddef>

namespace kolrix::detail {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Skips the digits at `at`; false when their value does not fit an int,
// which no result of printf could hold anyway.
bool skip_number(const char*& at) {
    long long number = 0;
    for (; is_digit(*at); ++at) {
        number = number * 10 + (*at - '0');
        if (number > INT_MAX) {
            return false;
        }
    }
    return true;
}

bool is_flag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'';
}

}  // namespace

bool parse_longer_conversion(const char* percent, Conversion& conversion) {
    conversion = {0, ArgumentKind::none, false, false, false};
    const char* at = percent + 1;
    if (*at == '%') {
        conversion.size = 2;
        return true;
    }
    // Flags: their order and repetition mean nothing to printf.
    while (is_flag(*at)) {
        ++at;
    }
    // A positional argument ("%1$d", "%*1$d", "%.*1$d") is a number or '*'
    // followed by what is no length and no conversion letter, so it fails
    // below with the unknown ones.
    if (*at == '*') {
        conversion.width_argument = true;
        ++at;
    } else if (!skip_number(at)) {
        return false;
    }
    if (*at == '.') {
        conversion.precision = true;
        ++at;
        if (*at == '*') {
            conversion.precision_argument = true;
            ++at;
        } else if (!skip_number(at)) {
            return false;
        }
    }

    Length length = Length::none;
    switch (*at) {
    case 'h':
        length = at[1] == 'h' ? Length::hh : Length::h;
        break;
    case 'l':
        length = at[1] == 'l' ? Length::ll : Length::l;
        break;
    case 'j':
        length = Length::j;
        break;
    case 'z':
        length = Length::z;
        break;
    case 't':
        length = Length::t;
        break;
    case 'L':
        length = Length::L;
        break;
    default:
        break;
    }
    if (length == Length::hh || length == Length::ll) {
        at += 2;
    } else if (length != Length::none) {
        ++at;
    }

    conversion.kind = conversion_table.kind(length, *at);
    conversion.size = static_cast<std::size_t>(at + 1 - percent);
    return conversion.kind != ArgumentKind::none;
}

}  // namespace kolrix::detail
