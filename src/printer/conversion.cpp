/*
 * Turns one printf conversion at a time into console output. parse_conversion reads the text at a
 * '%' into a Conversion and accepts just the forms the rest can handle; write_conversion builds a
 * format of that single conversion again, fetches its arguments with va_arg and has snprintf
 * format them. argument_kinds maps a conversion to the types of its arguments, so that writing it
 * and testing it with takes_no_bracket step through the list alike. The list is passed by pointer
 * and each fetch moves the caller's own list on, so conversions have to be handled in the order of
 * the format.
 */
#include "printer/conversion.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <type_traits>

namespace kolrix::detail {
namespace {

// Results up to this size are formatted on the stack: every number but the
// widest floating-point ones, and short strings with a width or precision.
constexpr std::size_t StackResultSize = 256;

// '%', six flags, two numbers of up to ten digits, '.', two length letters,
// the conversion letter and the zero byte.
constexpr std::size_t SpecSize = 1 + 6 + 10 + 1 + 10 + 2 + 1 + 1;

// A wide character is passed to printf promoted: as an int where wint_t is
// narrower (Windows), as itself elsewhere.
using WideCharacter = std::conditional_t<(sizeof(std::wint_t) < sizeof(int)), int, std::wint_t>;

// The plain comparison works for a char of any value, where std::isdigit needs a non-negative one.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the digits at `at`; false when their value does not fit an int,
// which no result of printf could hold anyway.
bool parse_number(const char*& at, int& value) {
    // Wider than int, so the step past INT_MAX can be seen before it wraps: with a 32-bit int,
    // 2147483648 passes as 214748364 after nine digits and is refused at the tenth.
    long long number = 0;
    for (; is_digit(*at); ++at) {
        number = number * 10 + (*at - '0');
        if (number > INT_MAX) {
            return false;
        }
    }
    // With no digits at all this stores 0 and succeeds, which is how a lone '.' becomes a
    // precision of 0.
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
        // An 'l' changes nothing for these letters: "%lf" takes a double, and argument_kinds tests
        // for L alone.
        return length == Length::none || length == Length::l || length == Length::L;
    case 'c':
    case 's':
        return length == Length::none || length == Length::l;
    case 'p':
        return length == Length::none;
    // Also refuses the zero byte at the end of a text, 'n', the '$' of a positional argument and
    // the second '%' of "%5%".
    default:
        return false;
    }
}

// Needs a value of 0 or more; ten digits hold INT_MAX. The digits come out lowest first and are
// copied backwards: 120 is stored as 0, 2, 1 and written as "120". Returns the new end and writes
// no zero byte.
char* append_number(char* out, int value) {
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count != 0) {
        *out++ = digits[--count];
    }
    return out;
}

// The conversion alone, as snprintf takes it, with the width and precision
// that the arguments gave.
void build_spec(char (&spec)[SpecSize], const Conversion& conversion, unsigned char flags, int width, int precision) {
    char* out = spec;
    *out++ = '%';
    // Each flag is written at most once whatever the format repeated, which keeps the result
    // within SpecSize: "%---5d" becomes "%-5d".
    constexpr struct {
        unsigned char flag;
        char letter;
    } letters[] = {{flag_left, '-'},      {flag_sign, '+'}, {flag_space, ' '},
                   {flag_alternate, '#'}, {flag_zero, '0'}, {flag_grouping, '\''}};
    for (const auto& letter : letters) {
        if ((flags & letter.flag) != 0) {
            *out++ = letter.letter;
        }
    }
    if (width >= 0) {
        out = append_number(out, width);
    }
    // A negative precision from '*' leaves out the '.' too; a '.' alone would mean a precision of
    // 0.
    if (precision >= 0) {
        *out++ = '.';
        out = append_number(out, precision);
    }
    // Indexed by the value of Length, so the order here must stay that of its enumerators.
    constexpr const char* lengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "L"};
    for (const char* in = lengths[static_cast<std::size_t>(conversion.length)]; *in != '\0'; ++in) {
        *out++ = *in;
    }
    *out++ = conversion.type;
    *out = '\0';
}

// Formats one value: on the stack when the result fits, else in a buffer of
// its exact size.
template <typename Value>
int write_formatted(Console& console, const char* spec, Value value) {
    // Cleared for the call, so that a value found after a failure was set by snprintf and is not
    // left from earlier; put back when it succeeds.
    const int saved_errno = errno;
    errno = 0;
    char stack[StackResultSize];
    const int length = std::snprintf(stack, sizeof stack, spec, value);
    if (length < 0) {
        // Only a C library that sets no errno leaves the cause unknown; a
        // result too long for an int is the one failure every one shares.
        return errno != 0 ? errno : EOVERFLOW;
    }
    errno = saved_errno;
    // The size comes from snprintf and not from a search for the zero byte, so a zero byte printed
    // by "%3c" is written as well.
    const auto size = static_cast<std::size_t>(length);
    // snprintf needs one byte more for its zero: a result of 255 bytes fits, one of 256 was cut
    // short and is formatted again below.
    if (size < sizeof stack) {
        if (size != 0) {
            write_console(console, stack, size);
        }
        return 0;
    }
    // An allocation that fails gives a null pointer instead of an exception, and is reported
    // before anything was written.
    const std::unique_ptr<char[]> heap(new (std::nothrow) char[size + 1]);
    if (heap == nullptr) {
        return ENOMEM;
    }
    // The argument can be formatted twice because it was already taken from the list into `value`;
    // a second va_arg would fetch the next one.
    std::snprintf(heap.get(), size + 1, spec, value);
    write_console(console, heap.get(), size);
    return 0;
}

// `spec` must carry the length that belongs to this pair of types, as snprintf reads `value` back
// by it.
template <typename Signed, typename Unsigned>
int write_integer(Console& console, const char* spec, bool is_signed, std::va_list* arguments) {
    if (is_signed) {
        return write_formatted(console, spec, va_arg(*arguments, Signed));
    }
    return write_formatted(console, spec, va_arg(*arguments, Unsigned));
}

}  // namespace

// Goes from left to right in printf's own order: flags, width, precision, length, letter.
// "%-08.3lf" gives flag_left and flag_zero, width 8, precision 3, Length::l, type 'f' and size 8.
bool parse_conversion(const char* percent, Conversion& conversion) {
    // Clears what an earlier conversion left, as the steps below set just the fields they find.
    conversion = Conversion{};
    const char* at = percent + 1;
    if (*at == '%') {
        conversion.type = '%';
        conversion.size = 2;
        return true;
    }

    // Zeros before the width are taken here as flags, so a width read from digits starts with 1 to
    // 9: "%010d" is flag_zero and width 10.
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
        // The breaks above leave just the switch; this one ends the loop, at the first character
        // that is no flag.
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
        // at[1] can be read, since *at is not the zero byte that ends the text.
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
    // The lengths of two letters; the others take one.
    if (conversion.length == Length::hh || conversion.length == Length::ll) {
        at += 2;
    } else if (conversion.length != Length::none) {
        ++at;
    }

    if (!suits(conversion.length, *at)) {
        return false;
    }
    conversion.type = *at;
    // For "%5d", `at` is 2 past the '%', which makes 3: the text goes on at percent + size.
    conversion.size = static_cast<std::size_t>(at + 1 - percent);
    return true;
}

// Expects a conversion that parse_conversion accepted. The '*' values are settled first, since
// they come first in the list and both `spec` and `plain` depend on them.
int write_conversion(Console& console, const Conversion& conversion, std::va_list* arguments) {
    if (conversion.type == '%') {
        write_console(console, "%", 1);
        return 0;
    }

    unsigned char flags = conversion.flags;
    int width = conversion.width;
    if (conversion.width_argument) {
        width = va_arg(*arguments, int);
        // INT_MIN has no positive counterpart in an int, so the negation below would overflow. The
        // precision and the value are still unread at this return, so the list no longer matches
        // the format.
        if (width == INT_MIN) {
            return EOVERFLOW;
        }
        // A width of -8 becomes flag_left and width 8.
        if (width < 0) {
            flags |= flag_left;
            width = -width;
        }
    }
    int precision = conversion.precision;
    if (conversion.precision_argument) {
        precision = va_arg(*arguments, int);
    }
    // Tested on the settled values, so "%.*s" with a precision of -1 counts as plain, like "%s".
    const bool plain = flags == 0 && width < 0 && precision < 0 && conversion.length == Length::none;

    char spec[SpecSize];
    build_spec(spec, conversion, flags, width, precision);

    ArgumentKind kinds[3];
    // The value's kind comes last, after those of '*'. "%%" has returned above, so there is at
    // least one and the index is not negative.
    const ArgumentKind kind = kinds[argument_kinds(conversion, kinds) - 1];
    const bool is_signed = conversion.type == 'd' || conversion.type == 'i';
    switch (kind) {
    case ArgumentKind::int_value:
        // Promoted to int on the way in; snprintf narrows hh and h again.
        return write_integer<int, unsigned>(console, spec, is_signed, arguments);
    case ArgumentKind::long_value:
        return write_integer<long, unsigned long>(console, spec, is_signed, arguments);
    case ArgumentKind::long_long_value:
        return write_integer<long long, unsigned long long>(console, spec, is_signed, arguments);
    case ArgumentKind::intmax_value:
        return write_integer<std::intmax_t, std::uintmax_t>(console, spec, is_signed, arguments);
    // For z and t one of the two types has no standard name, so it is derived: the signed one for
    // "%zd", the unsigned one for "%tu" below.
    case ArgumentKind::size_value:
        return write_integer<std::make_signed_t<std::size_t>, std::size_t>(console, spec, is_signed, arguments);
    case ArgumentKind::ptrdiff_value:
        return write_integer<std::ptrdiff_t, std::make_unsigned_t<std::ptrdiff_t>>(console, spec, is_signed, arguments);
    case ArgumentKind::double_value:
        return write_formatted(console, spec, va_arg(*arguments, double));
    case ArgumentKind::long_double_value:
        return write_formatted(console, spec, va_arg(*arguments, long double));
    case ArgumentKind::pointer:
        return write_formatted(console, spec, va_arg(*arguments, void*));
    case ArgumentKind::wide_character:
        return write_formatted(console, spec, va_arg(*arguments, WideCharacter));
    case ArgumentKind::wide_string:
        return write_formatted(console, spec, va_arg(*arguments, const wchar_t*));
    case ArgumentKind::character:
        if (plain) {
            // Keeps the low byte of the int, as printf does for "%c".
            const char byte = static_cast<char>(static_cast<unsigned char>(va_arg(*arguments, int)));
            write_console(console, &byte, 1);
            return 0;
        }
        return write_formatted(console, spec, va_arg(*arguments, int));
    // Both kinds meet here because argument_kinds calls any '*' precision bounded, even one that
    // turned out negative and so sets no bound.
    case ArgumentKind::bounded_string:
    case ArgumentKind::string:
        if (plain) {
            const char* const text = va_arg(*arguments, const char*);
            // A null pointer is the C library's to print, as it prints it
            // for printf.
            if (text == nullptr) {
                return write_formatted(console, spec, text);
            }
            // Reading up to the zero byte is right for a plain string only; one with a precision
            // may have none and goes to snprintf below.
            const std::size_t size = std::strlen(text);
            if (size != 0) {
                write_console(console, text, size);
            }
            return 0;
        }
        return write_formatted(console, spec, va_arg(*arguments, const char*));
    }
    return EINVAL;
}

// Expects an accepted conversion. "%*.*f" gives int_value, int_value, double_value and 3; "%%"
// gives 0 and leaves `kinds` as it was.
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
        // No length, h and hh stay int_value, as char and short are promoted to int when passed.
        default:
            break;
        }
        break;
    case 'c':
        kind = conversion.length == Length::l ? ArgumentKind::wide_character : ArgumentKind::character;
        break;
    case 's':
        // A '*' precision counts as a bound whatever its value, which is not known before the
        // argument is read.
        if (conversion.length == Length::l) {
            kind = ArgumentKind::wide_string;
        } else if (conversion.precision >= 0 || conversion.precision_argument) {
            kind = ArgumentKind::bounded_string;
        } else {
            kind = ArgumentKind::string;
        }
        break;
    case 'p':
        kind = ArgumentKind::pointer;
        break;
    // The floating-point letters, the only ones left that suits lets through.
    default:
        kind = conversion.length == Length::L ? ArgumentKind::long_double_value : ArgumentKind::double_value;
        break;
    }
    kinds[count++] = kind;
    return count;
}

// Fetches the argument even where the kind alone decides, so that the next call finds the next
// one. The list is used up by this: whoever also writes these arguments needs a va_copy for one of
// the two passes.
bool takes_no_bracket(ArgumentKind kind, std::va_list* arguments) {
    switch (kind) {
    case ArgumentKind::int_value:
        va_arg(*arguments, int);
        return true;
    case ArgumentKind::long_value:
        va_arg(*arguments, long);
        return true;
    case ArgumentKind::long_long_value:
        va_arg(*arguments, long long);
        return true;
    case ArgumentKind::intmax_value:
        va_arg(*arguments, std::intmax_t);
        return true;
    case ArgumentKind::size_value:
        va_arg(*arguments, std::size_t);
        return true;
    case ArgumentKind::ptrdiff_value:
        va_arg(*arguments, std::ptrdiff_t);
        return true;
    case ArgumentKind::double_value:
        va_arg(*arguments, double);
        return true;
    case ArgumentKind::long_double_value:
        va_arg(*arguments, long double);
        return true;
    case ArgumentKind::pointer:
        va_arg(*arguments, void*);
        return true;
    case ArgumentKind::character: {
        // Reduced to the byte that would be printed before comparing: 0x15B prints as 0x5B, which
        // is '[' in ASCII.
        const int byte = static_cast<unsigned char>(va_arg(*arguments, int));
        return byte != '[' && byte != ']';
    }
    case ArgumentKind::string: {
        const char* const text = va_arg(*arguments, const char*);
        // The null test comes first, as strpbrk must not be given a null pointer.
        return text == nullptr || std::strpbrk(text, "[]") == nullptr;
    }
    case ArgumentKind::wide_character:
        // False here and for the two kinds below means undecided, not that a bracket was found.
        va_arg(*arguments, WideCharacter);
        return false;
    case ArgumentKind::bounded_string:
        va_arg(*arguments, const char*);
        return false;
    case ArgumentKind::wide_string:
        va_arg(*arguments, const wchar_t*);
        return false;
    }
    return false;
}

}  // namespace kolrix::detail
