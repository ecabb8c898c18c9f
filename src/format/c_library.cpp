#include "format/c_library.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <type_traits>

namespace kolrix::detail {
namespace {

// A wide character is passed to printf promoted: as an int where wint_t is
// narrower (Windows), as itself elsewhere.
using WideCharacter = std::conditional_t<(sizeof(std::wint_t) < sizeof(int)), int, std::wint_t>;

int format_arguments(ScratchBuffer& text, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int error = format_with_c_library(text, format, &arguments);
    va_end(arguments);
    return error;
}

// Room for a conversion as write_specification writes it: "%", six flags,
// a width and a precision of up to 10 digits each, ".", a length of two
// letters, the conversion letter and the zero byte.
constexpr std::size_t specification_room = 1 + 6 + 10 + 1 + 10 + 2 + 1 + 1;

// Writes `number` in decimal at `at`; returns where it ends.
char* write_number(char* at, int number) {
    char digits[10];
    char* const end = digits + sizeof digits;
    const char* const begin = write_decimal(end, static_cast<unsigned>(number));
    for (const char* digit = begin; digit != end; ++digit) {
        *at++ = *digit;
    }
    return at;
}

// The conversion as it was written, for the C library: "%", each flag once,
// the width and the precision as digits or '*' (some C libraries pad a
// pointer differently for each), the length, the letter.
void write_specification(const Conversion& conversion, char (&specification)[specification_room]) {
    static constexpr struct {
        Flag flag;
        char letter;
    } flag_letters[] = {{left, '-'}, {plus, '+'}, {space, ' '}, {alternate, '#'}, {zero, '0'}, {grouping, '\''}};
    static constexpr const char* lengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "L"};
    char* at = specification;
    *at++ = '%';
    for (const auto& flag : flag_letters) {
        if ((conversion.flags & flag.flag) != 0) {
            *at++ = flag.letter;
        }
    }
    if (conversion.width_argument) {
        *at++ = '*';
    } else if (conversion.width != 0) {
        at = write_number(at, conversion.width);
    }
    if (conversion.precision_argument) {
        *at++ = '.';
        *at++ = '*';
    } else if (conversion.precision >= 0) {
        *at++ = '.';
        at = write_number(at, conversion.precision);
    }
    for (const char* length = lengths[static_cast<int>(conversion.length)]; *length != '\0'; ++length) {
        *at++ = *length;
    }
    *at++ = conversion.letter;
    *at = '\0';
}

// The value with the '*' arguments that come before it, as written.
template <typename Value>
int format_value(ScratchBuffer& text, const char* specification, const Conversion& conversion, const Field& field,
                 Value value) {
    if (conversion.width_argument && conversion.precision_argument) {
        return format_arguments(text, specification, field.width_argument, field.precision_argument, value);
    }
    if (conversion.width_argument) {
        return format_arguments(text, specification, field.width_argument, value);
    }
    if (conversion.precision_argument) {
        return format_arguments(text, specification, field.precision_argument, value);
    }
    return format_arguments(text, specification, value);
}

}  // namespace

int format_with_c_library(ScratchBuffer& text, const char* format, std::va_list* arguments) {
    std::va_list copy;
    va_copy(copy, *arguments);
    const std::size_t room = text.room();
    const int length = std::vsnprintf(text.end(), room, format, copy);
    const int error = errno;
    va_end(copy);
    if (length < 0) {
        return error != 0 ? error : EOVERFLOW;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size >= room) {
        // Formatted again, into room of its exact size.
        if (!text.reserve(size + 1)) {
            return ENOMEM;
        }
        va_copy(copy, *arguments);
        std::vsnprintf(text.end(), size + 1, format, copy);
        va_end(copy);
    }
    text.extend(size);
    return 0;
}

int format_conversion_with_c_library(ScratchBuffer& text, const Conversion& conversion, const Field& field,
                                     std::va_list* arguments) {
    char specification[specification_room];
    write_specification(conversion, specification);
    const char* const written = specification;
    // A failure that sets no errno is told apart.
    errno = 0;
    switch (conversion.kind) {
    case ArgumentKind::none:
        break;
    case ArgumentKind::int_value:
    case ArgumentKind::character:
        return format_value(text, written, conversion, field, va_arg(*arguments, int));
    case ArgumentKind::long_value:
        return format_value(text, written, conversion, field, va_arg(*arguments, long));
    case ArgumentKind::long_long_value:
        return format_value(text, written, conversion, field, va_arg(*arguments, long long));
    case ArgumentKind::intmax_value:
        return format_value(text, written, conversion, field, va_arg(*arguments, std::intmax_t));
    case ArgumentKind::size_value:
        return format_value(text, written, conversion, field, va_arg(*arguments, std::size_t));
    case ArgumentKind::ptrdiff_value:
        return format_value(text, written, conversion, field, va_arg(*arguments, std::ptrdiff_t));
    case ArgumentKind::double_value:
        return format_value(text, written, conversion, field, va_arg(*arguments, double));
    case ArgumentKind::long_double_value:
        return format_value(text, written, conversion, field, va_arg(*arguments, long double));
    case ArgumentKind::pointer:
        return format_value(text, written, conversion, field, va_arg(*arguments, void*));
    case ArgumentKind::string:
        return format_value(text, written, conversion, field, va_arg(*arguments, const char*));
    case ArgumentKind::wide_character:
        return format_value(text, written, conversion, field, va_arg(*arguments, WideCharacter));
    case ArgumentKind::wide_string:
        return format_value(text, written, conversion, field, va_arg(*arguments, const wchar_t*));
    }
    return EINVAL;
}

}  // namespace kolrix::detail
