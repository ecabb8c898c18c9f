#include "format/conversion.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <type_traits>

namespace kolrix::detail {
namespace {

// A wide character is passed to printf promoted: as an int where wint_t is
// narrower (Windows), as itself elsewhere.
using WideCharacter = std::conditional_t<(sizeof(std::wint_t) < sizeof(int)), int, std::wint_t>;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the digits at `at`; false when their value does not fit an int,
// which no result of printf could hold anyway.
bool parse_number(const char*& at, int& value) {
    long long number = 0;
    for (; is_digit(*at); ++at) {
        number = number * 10 + (*at - '0');
        if (number > INT_MAX) {
            return false;
        }
    }
    value = static_cast<int>(number);
    return true;
}

// Whether printf defines the length for the conversion letter; anything else
// would leave the argument's type to guesswork.
bool suits(Length length, char type) {
    switch (type) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return length != Length::L;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return length == Length::none || length == Length::l || length == Length::L;
    case 'c':
    case 's':
        return length == Length::none || length == Length::l;
    case 'p':
        return length == Length::none;
    default:
        return false;
    }
}

}  // namespace

bool parse_longer_conversion(const char* percent, Conversion& conversion) {
    conversion = Conversion{};
    const char* at = percent + 1;
    if (*at == '%') {
        conversion.type = '%';
        conversion.size = 2;
        return true;
    }

    for (;; ++at) {
        unsigned char flag = 0;
        switch (*at) {
        case '-':
            flag = flag_left;
            break;
        case '+':
            flag = flag_sign;
            break;
        case ' ':
            flag = flag_space;
            break;
        case '#':
            flag = flag_alternate;
            break;
        case '0':
            flag = flag_zero;
            break;
        case '\'':
            flag = flag_grouping;
            break;
        default:
            break;
        }
        if (flag == 0) {
            break;
        }
        conversion.flags |= flag;
    }

    // A positional argument ("%1$d", "%*1$d", "%.*1$d") is a number or '*'
    // followed by what is no length and no conversion letter, so it fails
    // below with the unknown ones.
    if (*at == '*') {
        conversion.width_argument = true;
        ++at;
    } else if (is_digit(*at) && !parse_number(at, conversion.width)) {
        return false;
    }
    if (*at == '.') {
        ++at;
        if (*at == '*') {
            conversion.precision_argument = true;
            ++at;
        } else if (!parse_number(at, conversion.precision)) {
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

    if (!suits(conversion.length, *at)) {
        return false;
    }
    conversion.type = *at;
    conversion.size = static_cast<std::size_t>(at + 1 - percent);
    return true;
}

std::size_t argument_kinds(const Conversion& conversion, ArgumentKind (&kinds)[3]) {
    if (conversion.type == '%') {
        return 0;
    }
    std::size_t count = 0;
    if (conversion.width_argument) {
        kinds[count++] = ArgumentKind::int_value;
    }
    if (conversion.precision_argument) {
        kinds[count++] = ArgumentKind::int_value;
    }
    ArgumentKind kind = ArgumentKind::int_value;
    switch (conversion.type) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        switch (conversion.length) {
        case Length::l:
            kind = ArgumentKind::long_value;
            break;
        case Length::ll:
            kind = ArgumentKind::long_long_value;
            break;
        case Length::j:
            kind = ArgumentKind::intmax_value;
            break;
        case Length::z:
            kind = ArgumentKind::size_value;
            break;
        case Length::t:
            kind = ArgumentKind::ptrdiff_value;
            break;
        default:
            break;
        }
        break;
    case 'c':
        kind = conversion.length == Length::l ? ArgumentKind::wide_character : ArgumentKind::character;
        break;
    case 's':
        kind = conversion.length == Length::l ? ArgumentKind::wide_string : ArgumentKind::string;
        break;
    case 'p':
        kind = ArgumentKind::pointer;
        break;
    default:
        kind = conversion.length == Length::L ? ArgumentKind::long_double_value : ArgumentKind::double_value;
        break;
    }
    kinds[count++] = kind;
    return count;
}

void skip_argument(ArgumentKind kind, std::va_list* arguments) {
    switch (kind) {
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

}  // namespace kolrix::detail
