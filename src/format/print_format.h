// Printing in the printf manner, the one way through every call: the format
// is read once, and its text, its codes and the text of each conversion go
// to a painter in order, as they come. Where the codes are read decides how:
// - print (codes in the format alone): a code scanner reads the format; each
//   conversion's text goes to the painter as data, exactly as printf would
//   print it;
// - print_colored (codes in the formatted text): the format's text and each
//   conversion's text go through one code scanner, piece by piece, so that a
//   code begun in an argument and closed by the format is a code.
// kolrix formats the integers, characters and strings itself
// (own_conversions.h), the rest with the C library, a conversion at a time
// (c_library.h).
//
// A target takes everything the painter writes and keeps it until the call
// has formatted all of it: a conversion refused halfway then prints nothing.
// Besides being a console for the painter, a target has
//   void lasting_text(const char* begin, const char* end);
//                        the text that the painter is given from now on is
//                        a part of this, which lasts as long as the call
//                        (an argument's string), so that a long piece of it
//                        may be handed over from where it lies; `end` null:
//                        it runs to its zero byte; begin null: none;
//   int finish();        does what was kept (0), or tells why nothing was
//                        done (ENOMEM).
#pragma once

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/inline_buffer.h"
#include "format/c_library.h"
#include "format/conversion.h"
#include "format/own_conversions.h"
#include "printer/code_scanner.h"
#include "printer/color_codes.h"
#include "printer/painter.h"

namespace kolrix::detail {

// Where a call reads its codes.
enum class CodesIn : unsigned char {
    format,          // print: what the arguments print is printed as typed
    formatted_text,  // print_colored: the arguments' text may hold codes too
};

// What format_into returns where print_colored meets a conversion that
// print does not take (%m, positional arguments, the C library's own
// extensions): such a format is formatted whole by the C library, then read
// (format_whole_into). No errno value is negative.
constexpr int formatted_whole_first = -1;

// The width and precision of `conversion`, its '*' arguments taken from
// `*arguments`. False for a '*' width of INT_MIN, which no int can count.
inline bool read_field(const Conversion& conversion, std::va_list* arguments, Field& field) {
    field = {conversion.flags, conversion.width, conversion.precision, 0, 0};
    if (conversion.width_argument) {
        const int width = va_arg(*arguments, int);
        if (width == INT_MIN) {
            return false;
        }
        field.width_argument = width;
        if (width < 0) {
            field.flags |= left;
            field.width = -width;
        } else {
            field.width = width;
        }
    }
    if (conversion.precision_argument) {
        // A negative precision is taken as none.
        const int precision = va_arg(*arguments, int);
        field.precision_argument = precision;
        field.precision = precision < 0 ? -1 : precision;
    }
    return true;
}

// The integer argument of an integer conversion, narrowed as its length says.
inline Integer read_integer(const Conversion& conversion, std::va_list* arguments) {
    const bool is_signed = conversion.letter == 'd' || conversion.letter == 'i';
    const auto of = [is_signed](auto value) -> Integer {
        // Both as the argument's own type, then its sign told or not.
        using Unsigned = std::make_unsigned_t<decltype(value)>;
        if (is_signed && value < 0) {
            return {true, std::uintmax_t{0} - static_cast<std::uintmax_t>(value)};
        }
        return {false, is_signed ? static_cast<std::uintmax_t>(value)
                                 : static_cast<std::uintmax_t>(static_cast<Unsigned>(value))};
    };
    switch (conversion.kind) {
    case ArgumentKind::long_value:
        return of(va_arg(*arguments, long));
    case ArgumentKind::long_long_value:
        return of(va_arg(*arguments, long long));
    case ArgumentKind::intmax_value:
        return of(va_arg(*arguments, std::intmax_t));
    case ArgumentKind::size_value:
        return of(va_arg(*arguments, std::make_signed_t<std::size_t>));
    case ArgumentKind::ptrdiff_value:
        return of(va_arg(*arguments, std::ptrdiff_t));
    default:
        break;
    }
    const int value = va_arg(*arguments, int);
    switch (conversion.length) {
    case Length::hh:
        return is_signed ? of(static_cast<int>(static_cast<signed char>(value)))
                         : of(static_cast<int>(static_cast<unsigned char>(value)));
    case Length::h:
        return is_signed ? of(static_cast<int>(static_cast<short>(value)))
                         : of(static_cast<int>(static_cast<unsigned short>(value)));
    default:
        return of(value);
    }
}

// Prints a conversion that is not kolrix's own (see is_own) to `sink`, as
// the C library formats it into a buffer of its own: only a call that has
// such a conversion takes that room on the stack.
template <typename Sink>
KOLRIX_NOINLINE int print_with_c_library(const Conversion& conversion, const Field& field, std::va_list* arguments,
                                         Sink& sink) {
    ScratchBuffer text;
    const int error = format_conversion_with_c_library(text, conversion, field, arguments);
    if (error == 0 && text.size() != 0) {
        sink.text(text.data(), text.size());
    }
    return error;
}

// Prints one conversion, parsed, to `sink`, which takes
//   text(bytes, size)    any bytes, never an empty piece;
//   digits(bytes, size)  the same, holding no '[' and no line end;
//   string(text, size)   an argument's string (a piece of it), size not 0;
//   string(text)         an argument's whole string, zero-terminated: its
//                        end is found as it is read; returns its size.
// Returns 0, or why nothing may be printed: EOVERFLOW where the conversion's
// text would be longer than INT_MAX bytes, else the C library's error
// (c_library.h).
template <typename Sink>
int print_parsed_conversion(const Conversion& conversion, std::va_list* arguments, Sink& sink) {
    if (conversion.kind == ArgumentKind::none) {
        sink.text("%", 1);
        return 0;
    }
    Field field;
    if (!read_field(conversion, arguments, field)) {
        return EOVERFLOW;
    }
    if (!is_own(conversion)) {
        return print_with_c_library(conversion, field, arguments, sink);
    }
    Layout layout;
    if (conversion.kind == ArgumentKind::character) {
        const char character = static_cast<char>(va_arg(*arguments, int));
        if (!lay_out_padded(field, 1, layout)) {
            return EOVERFLOW;
        }
        emit(layout, &character, 1, sink);
        return 0;
    }
    if (conversion.kind == ArgumentKind::string) {
        const char* text = va_arg(*arguments, const char*);
        std::size_t size = 0;
        if (text == nullptr) {
            text = null_string;
            size = field.precision < 0 || field.precision >= static_cast<int>(null_string_size) ? null_string_size : 0;
        } else if (field.precision >= 0) {
            // No further than the precision: the string may end there
            // without a zero byte.
            size = strnlen(text, static_cast<std::size_t>(field.precision));
        } else if (field.width == 0) {
            return sink.string(text) > static_cast<std::size_t>(INT_MAX) ? EOVERFLOW : 0;
        } else {
            size = std::strlen(text);
        }
        if (!lay_out_padded(field, size, layout)) {
            return EOVERFLOW;
        }
        fill(spaces, layout.before, sink);
        if (size != 0) {
            sink.string(text, size);
        }
        fill(spaces, layout.after, sink);
        return 0;
    }
    char room[integer_room];
    char* const end = room + integer_room;
    const Integer value = read_integer(conversion, arguments);
    char* digits = write_digits(end, value.magnitude, conversion.letter, field.precision);
    if (!lay_out_integer(field, conversion.letter, value, digits, end, layout)) {
        return EOVERFLOW;
    }
    emit(layout, digits, static_cast<std::size_t>(end - digits), sink);
    return 0;
}

// Where a conversion printed by print_conversion ends in the format, or,
// where it is null, why the call stops: `refused` for a conversion that
// print does not take (see parse_conversion), else `error`, as print_parsed_conversion.
struct Printed {
    const char* end;
    bool refused;
    int error;
};

// Prints any conversion whose '%' is at `percent` to `sink`.
template <typename Sink>
Printed parse_and_print_conversion(const char* percent, std::va_list* arguments, Sink& sink) {
    Conversion conversion;
    if (!parse_conversion(percent, conversion)) {
        return {nullptr, true, 0};
    }
    const int error = print_parsed_conversion(conversion, arguments, sink);
    return {error == 0 ? percent + conversion.size : nullptr, false, error};
}

// Prints the conversion whose '%' is at `percent` to `sink` (see
// print_parsed_conversion). A letter alone, as most conversions are ("%d", "%s"), has
// no field to lay out, nor a conversion to parse: printed here, that saves
// about 100 instructions a conversion. Inlined where it is used, which
// saves about 110 instructions more on print's status line of three.
template <typename Sink>
KOLRIX_ALWAYS_INLINE Printed print_conversion(const char* percent, std::va_list* arguments, Sink& sink) {
    const char letter = percent[1];
    if (letter == 's') {
        const char* const text = va_arg(*arguments, const char*);
        if (text == nullptr) {
            sink.text(null_string, null_string_size);
        } else if (sink.string(text) > static_cast<std::size_t>(INT_MAX)) {
            return {nullptr, false, EOVERFLOW};
        }
        return {percent + 2, false, 0};
    }
    if (letter == 'd' || letter == 'i' || letter == 'u') {
        const int value = va_arg(*arguments, int);
        char room[integer_room];
        char* const end = room + integer_room;
        const bool negative = letter != 'u' && value < 0;
        char* digits = write_decimal(end, negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value));
        if (negative) {
            *--digits = '-';
        }
        sink.digits(digits, static_cast<std::size_t>(end - digits));
        return {percent + 2, false, 0};
    }
    if (letter == 'c') {
        const char character = static_cast<char>(va_arg(*arguments, int));
        sink.text(&character, 1);
        return {percent + 2, false, 0};
    }
    return parse_and_print_conversion(percent, arguments, sink);
}

// Tells a target which text lasts, while it lives.
template <typename Target>
class LastingText {
public:
    LastingText(Target& target, const char* begin, const char* end) : target_(target) {
        target_.lasting_text(begin, end);
    }
    ~LastingText() { target_.lasting_text(nullptr, nullptr); }
    LastingText(const LastingText&) = delete;
    LastingText& operator=(const LastingText&) = delete;

private:
    Target& target_;
};

// print: a conversion's text is data, written as it is.
template <typename Target>
struct DataSink {
    BasicPainter<Target>& painter;

    void text(const char* bytes, std::size_t size) { painter.text(bytes, size); }
    void digits(const char* bytes, std::size_t size) { painter.text(bytes, size); }
    void string(const char* text, std::size_t size) {
        const LastingText<Target> lasting(painter.console(), text, text + size);
        painter.text(text, size);
    }
    std::size_t string(const char* text) {
        const std::size_t size = std::strlen(text);
        if (size != 0) {
            string(text, size);
        }
        return size;
    }
};

// print_colored: a conversion's text is read for codes with the format's.
template <typename Target>
struct ScannedSink {
    CodeScanner<BasicPainter<Target>>& scanner;

    void text(const char* bytes, std::size_t size) { scanner.scan(bytes, size, false); }
    void digits(const char* bytes, std::size_t size) { scanner.scan_plain(bytes, size); }
    void string(const char* text, std::size_t size) {
        const LastingText<Target> lasting(scanner.target().console(), text, text + size);
        scanner.scan(text, size, false);
    }
    std::size_t string(const char* text) {
        const LastingText<Target> lasting(scanner.target().console(), text, nullptr);
        return static_cast<std::size_t>(scanner.scan_string(text) - text);
    }
};

// print's reading of a format, for a CodeScanner: the format's text and
// codes go to the painter, each conversion's text as data.
template <typename Target>
class FormatPrinter {
public:
    FormatPrinter(BasicPainter<Target>& painter, std::va_list* arguments) : painter_(painter), arguments_(arguments) {}

    void text(const char* bytes, std::size_t size) { painter_.text(bytes, size); }
    bool code(std::string_view name, bool closed) { return painter_.code(name, closed); }
    const char* conversion(const char* percent) {
        DataSink<Target> sink{painter_};
        const Printed printed = print_conversion(percent, arguments_, sink);
        error_ = printed.refused ? EINVAL : printed.error;
        return printed.end;
    }
    int error() const { return error_; }

private:
    BasicPainter<Target>& painter_;
    std::va_list* arguments_;
    int error_ = 0;
};

// print_colored's reading: the format cut at its conversions, every piece
// read by one code scanner.
template <typename Target>
int print_formatted_text(BasicPainter<Target>& painter, const char* format, std::va_list* arguments) {
    CodeScanner<BasicPainter<Target>> scanner(painter);
    ScannedSink<Target> sink{scanner};
    for (const char* at = format;;) {
        const char* const percent = scanner.scan_format_text(at);
        if (*percent == '\0') {
            break;
        }
        const Printed printed = print_conversion(percent, arguments, sink);
        if (printed.end == nullptr) {
            return printed.refused ? formatted_whole_first : printed.error;
        }
        at = printed.end;
    }
    scanner.finish();
    return 0;
}

// Prints `format` with `*arguments` on `target` and puts the colors found at
// the start back, but does not finish the target. Returns 0; EINVAL where
// print meets a conversion that it does not take (see conversion.h);
// formatted_whole_first where print_colored does; or as print_conversion.
// After a failure the target holds part of the text, which must not be
// printed.
template <typename Target>
int format_into(Target& target, CodesIn codes, const char* format, std::va_list* arguments) {
    BasicPainter<Target> painter(target);
    int error = 0;
    if (codes == CodesIn::format) {
        FormatPrinter<Target> printer(painter, arguments);
        CodeScanner<FormatPrinter<Target>> scanner(printer);
        scanner.scan_format(format);
        error = printer.error();
    } else {
        error = print_formatted_text(painter, format, arguments);
    }
    if (error == 0) {
        painter.finish();
    }
    return error;
}

// Formats `format` whole with the C library, then prints it on `target` as
// paint_text does, without finishing the target. Returns 0 or as
// format_with_c_library.
template <typename Target>
int format_whole_into(Target& target, const char* format, std::va_list* arguments) {
    ScratchBuffer text;
    const int error = format_with_c_library(text, format, arguments);
    if (error == 0) {
        paint_text(target, std::string_view(text.data(), text.size()));
    }
    return error;
}

// The first try of run_format_call: its target, the call's text gathered
// in it, is a frame of its own, gone before a whole-first try needs another.
template <typename Target, typename... Made>
KOLRIX_NOINLINE int format_call_once(CodesIn codes, const char* format, std::va_list* arguments, Made&... made) {
    Target target(made...);
    std::va_list read;
    va_copy(read, *arguments);
    const int error = format_into(target, codes, format, &read);
    va_end(read);
    return error == 0 ? target.finish() : error;
}

// The whole-first try of run_format_call.
template <typename Target, typename... Made>
KOLRIX_NOINLINE int format_call_whole(const char* format, std::va_list* arguments, int caller_errno, Made&... made) {
    Target target(made...);
    // %m prints the caller's errno.
    errno = caller_errno;
    const int error = format_whole_into(target, format, arguments);
    return error != 0 ? error : target.finish();
}

// One call with a format, on a target made for it from `made`, which it
// finishes: a format that print_colored takes whole gets a new target, and
// errno is `caller_errno` again for it (%m). Returns 0, EINVAL for a null
// format, or as format_into and finish().
template <typename Target, typename... Made>
int run_format_call(CodesIn codes, const char* format, std::va_list* arguments, int caller_errno, Made&&... made) {
    if (format == nullptr) {
        return EINVAL;
    }
    const int error = format_call_once<Target>(codes, format, arguments, made...);
    if (error != formatted_whole_first) {
        return error;
    }
    return format_call_whole<Target>(format, arguments, caller_errno, made...);
}

// The same for write_colored's text, which lasts as long as the call.
template <typename Target, typename... Made>
int run_text_call(std::string_view text, Made&&... made) {
    Target target(made...);
    {
        const LastingText<Target> lasting(target, text.data(), text.data() + text.size());
        paint_text(target, text);
    }
    return target.finish();
}

// A format printed on a console that is driven by its own calls (the
// Windows console): what the call asks of the console is recorded, and done
// once the whole text is formatted. Returns as run_format_call.
int run_console_call(Console& console, CodesIn codes, const char* format, std::va_list* arguments);

}  // namespace kolrix::detail
