// Builds printf formats from arbitrary bytes, one conversion at a time with
// the text around it, between a "%d" and a "%s" of their own, and arguments
// of the matching type, and prints each through every way a library call
// goes: on a console driven by its own calls (as the Windows console is),
// and into a C stream gathered for one write (as stderr is) or not, on a
// terminal and redirected. It checks what must hold for every one of them,
// against the C library's vsnprintf:
// - the plain output of print is vsnprintf's, byte for byte, and where
//   vsnprintf fails, every way fails and prints nothing at all;
// - on a terminal, the format's own codes color that same text, whatever
//   brackets or codes the arguments and the conversions produce;
// - print_colored prints what paint_text prints for vsnprintf's text;
// - a format made only of the conversions that kolrix formats itself
//   (d i u o x X c s and "%%", without the ' flag) never reaches the C
//   library's formatters: the link wraps them (--wrap) to count the calls.
// The "%s" after the conversion is taken only after the library has stepped
// past the conversion's own arguments, so a wrong step shows too.
//
// Every flag, width and precision (digits, '.', '*' with negative values),
// length and conversion comes up, with any value of its type and now and
// then an edge one (0, -1, the least and greatest): integers of every width,
// doubles of any bit pattern, strings of any bytes (brackets, codes and zero
// bytes of %c among them), strings that a precision cuts and that have no
// zero byte, wide characters beyond what the C locale encodes.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "console/ansi_console.h"
#include "format/print_format.h"
#include "library/stream_output.h"
#include "printer/code_scanner.h"

// The address sanitizer's own look at printf's arguments reads a string one
// byte past a precision that cuts it, which neither glibc nor kolrix does:
// left out, so that a string with no zero byte after its precision can be
// given.
extern "C" const char* __asan_default_options() {
    return "check_printf=0";
}

// The C library's formatters, wrapped by the link: calls made while a
// library call runs are counted.
namespace {
bool counting = false;
std::size_t c_library_calls = 0;

void count() {
    if (counting) {
        ++c_library_calls;
    }
}
}  // namespace

extern "C" {
int __real_vsnprintf(char* text, std::size_t size, const char* format, std::va_list arguments);
int __real_vfprintf(std::FILE* stream, const char* format, std::va_list arguments);
int __real_vsprintf(char* text, const char* format, std::va_list arguments);
int __real_vprintf(const char* format, std::va_list arguments);

int __wrap_vsnprintf(char* text, std::size_t size, const char* format, std::va_list arguments) {
    count();
    return __real_vsnprintf(text, size, format, arguments);
}
int __wrap_vfprintf(std::FILE* stream, const char* format, std::va_list arguments) {
    count();
    return __real_vfprintf(stream, format, arguments);
}
int __wrap_vsprintf(char* text, const char* format, std::va_list arguments) {
    count();
    return __real_vsprintf(text, format, arguments);
}
int __wrap_vprintf(const char* format, std::va_list arguments) {
    count();
    return __real_vprintf(format, arguments);
}
int __wrap_snprintf(char* text, std::size_t size, const char* format, ...) {
    count();
    std::va_list arguments;
    va_start(arguments, format);
    const int length = __real_vsnprintf(text, size, format, arguments);
    va_end(arguments);
    return length;
}
int __wrap_sprintf(char* text, const char* format, ...) {
    count();
    std::va_list arguments;
    va_start(arguments, format);
    const int length = __real_vsprintf(text, format, arguments);
    va_end(arguments);
    return length;
}
int __wrap_fprintf(std::FILE* stream, const char* format, ...) {
    count();
    std::va_list arguments;
    va_start(arguments, format);
    const int length = __real_vfprintf(stream, format, arguments);
    va_end(arguments);
    return length;
}
int __wrap_printf(const char* format, ...) {
    count();
    std::va_list arguments;
    va_start(arguments, format);
    const int length = __real_vprintf(format, arguments);
    va_end(arguments);
    return length;
}
}

namespace {

using kolrix::detail::CodesIn;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The fuzz input, read a few bytes at a time; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }

    std::uint8_t byte() {
        if (size_ == 0) {
            return 0;
        }
        --size_;
        return *data_++;
    }

    std::uint64_t bytes(std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = value << 8 | byte();
        }
        return value;
    }

    // Mostly small, so that widths and precisions stay cheap.
    int size(bool negative_too) {
        const std::uint8_t kind = byte();
        int value = (kind & 0x80) != 0 ? static_cast<int>(bytes(2) % 6000) : static_cast<int>(byte() % 40);
        if (negative_too && (kind & 0x40) != 0) {
            value = -value;
        }
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

std::string vformatted(const char* format, std::va_list arguments, bool& failed) {
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    failed = length < 0;
    if (failed) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, arguments);
    text.pop_back();
    return text;
}

// What paint_text prints for `text` on a terminal, or plain.
std::string colored_text(const std::string& text, bool terminal) {
    kolrix::detail::AnsiConsole console(terminal);
    kolrix::detail::paint_text(console, text);
    return std::string(console.output());
}

struct Printed {
    int error;
    std::string text;
};

// A call on a console driven by its own calls.
Printed on_console(CodesIn codes, bool terminal, const char* format, std::va_list arguments) {
    kolrix::detail::AnsiConsole console(terminal);
    std::va_list copy;
    va_copy(copy, arguments);
    counting = true;
    const int error = kolrix::detail::run_console_call(console, codes, format, &copy);
    counting = false;
    va_end(copy);
    return {error, std::string(console.output())};
}

// A call into a C stream.
Printed on_stream(CodesIn codes, bool terminal, bool at_once, const char* format, std::va_list arguments) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    check(stream != nullptr);
    std::va_list copy;
    va_copy(copy, arguments);
    counting = true;
    const int error = kolrix::detail::run_format_call<kolrix::detail::StreamOutput>(codes, format, &copy, errno, stream,
                                                                                    terminal, at_once);
    counting = false;
    va_end(copy);
    std::fclose(stream);
    Printed printed{error, std::string(buffer, size)};
    std::free(buffer);
    return printed;
}

// Every way a call goes prints `expected`, or fails and prints nothing.
void expect_every_way(CodesIn codes, bool terminal, const char* format, std::va_list arguments, bool failed,
                      const std::string& expected) {
    const Printed console = on_console(codes, terminal, format, arguments);
    check(failed ? console.error != 0 && console.text.empty() : console.error == 0 && console.text == expected);
    for (const bool at_once : {false, true}) {
        const Printed stream = on_stream(codes, terminal, at_once, format, arguments);
        check(stream.error == console.error && stream.text == console.text);
    }
}

// `own`: the format holds only conversions that kolrix formats itself.
void compare(bool own, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;

    va_copy(copy, arguments);
    bool failed = false;
    const std::string expected = vformatted(format, copy, failed);
    va_end(copy);

    c_library_calls = 0;
    expect_every_way(CodesIn::format, false, format, arguments, failed, expected);
    for (const bool terminal : {false, true}) {
        expect_every_way(CodesIn::formatted_text, terminal, format, arguments, failed,
                         failed ? std::string() : colored_text(expected, terminal));
    }

    // No code after the format: an open bracket at its end would take it in.
    const std::string colored = std::string("[red]") + format;
    std::string on_terminal;
    if (!failed) {
        // The final restore goes before a final line end.
        std::string ended = expected;
        if (!ended.empty() && ended.back() == '\n') {
            ended.pop_back();
            if (!ended.empty() && ended.back() == '\r') {
                ended.pop_back();
            }
        }
        on_terminal = "\x1b[31m" + ended + "\x1b[39m" + expected.substr(ended.size());
    }
    expect_every_way(CodesIn::format, true, colored.c_str(), arguments, failed, on_terminal);
    check(!own || c_library_calls == 0);
    va_end(arguments);
}

struct Stars {
    bool width = false;
    int width_value = 0;
    bool precision = false;
    int precision_value = 0;
};

// The conversion between a "%d" and a "%s" of their own.
template <typename Value>
void run(bool own, const std::string& conversion, const Stars& stars, Value value) {
    const std::string format = "%d" + conversion + "%s";
    const char* const last = "[b]last";
    if (stars.width && stars.precision) {
        compare(own, format.c_str(), 1, stars.width_value, stars.precision_value, value, last);
    } else if (stars.width) {
        compare(own, format.c_str(), 1, stars.width_value, value, last);
    } else if (stars.precision) {
        compare(own, format.c_str(), 1, stars.precision_value, value, last);
    } else {
        compare(own, format.c_str(), 1, value, last);
    }
}

// Text around a conversion: brackets that may enclose it, percent signs,
// never a recognised code nor "[]".
const char* const pieces[] = {"", "x", "[x", "x]", "x[", "%%", " ", "[%%]", "\n", "\xc3\xa9"};

// Each conversion letter with the lengths that suit it.
struct Letter {
    char type;
    const char* lengths[8];
};
const Letter letters[] = {
    {'d', {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {'i', {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {'o', {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {'u', {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {'x', {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {'X', {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {'f', {"", "l", "L"}},
    {'F', {"", "l", "L"}},
    {'e', {"", "l", "L"}},
    {'E', {"", "l", "L"}},
    {'g', {"", "l", "L"}},
    {'G', {"", "l", "L"}},
    {'a', {"", "l", "L"}},
    {'A', {"", "l", "L"}},
    {'c', {"", "l"}},
    {'s', {"", "l"}},
    {'p', {""}},
};

std::size_t count_lengths(const Letter& letter) {
    std::size_t count = 0;
    while (count < 8 && letter.lengths[count] != nullptr) {
        ++count;
    }
    return count;
}

// A string argument of any bytes but zero, now and then long.
template <typename Character>
std::basic_string<Character> text_argument(Input& input) {
    const std::size_t size = input.byte() % 24;
    std::basic_string<Character> text;
    for (std::size_t i = 0; i < size; ++i) {
        const auto value = static_cast<Character>(sizeof(Character) == 1 ? input.byte() : input.bytes(2) % 0x180);
        text += value == 0 ? Character('[') : value;
    }
    if ((size & 0x10) != 0 && !text.empty()) {
        while (text.size() < 3000) {
            text += text;
        }
    }
    return text;
}

// Any value of the type, or now and then one at its edges.
template <typename Integer>
Integer integer_value(Input& input) {
    using Unsigned = std::make_unsigned_t<Integer>;
    const std::uint8_t edge = input.byte();
    switch (edge % 16) {
    case 0:
        return 0;
    case 1:
        return std::numeric_limits<Integer>::min();
    case 2:
        return std::numeric_limits<Integer>::max();
    case 3:
        return static_cast<Integer>(-1);
    default:
        return static_cast<Integer>(static_cast<Unsigned>(input.bytes(sizeof(Integer))));
    }
}

template <typename Signed>
void run_integer(Input& input, const std::string& format, const Stars& stars, char type) {
    using Unsigned = std::make_unsigned_t<Signed>;
    const bool own = format.find('\'') == std::string::npos;
    if (type == 'd' || type == 'i') {
        run(own, format, stars, integer_value<Signed>(input));
    } else {
        run(own, format, stars, integer_value<Unsigned>(input));
    }
}

void one_conversion(Input& input) {
    std::string format = pieces[input.byte() % std::size(pieces)];
    format += pieces[input.byte() % std::size(pieces)];
    format += '%';

    const std::uint8_t flags = input.byte();
    const char flag_letters[] = {'-', '+', ' ', '#', '0', '\''};
    for (std::size_t i = 0; i < std::size(flag_letters); ++i) {
        if ((flags >> i & 1) != 0) {
            format += flag_letters[i];
        }
    }

    Stars stars;
    // A precision written in digits, where there is one.
    int precision = -1;
    const std::uint8_t shape = input.byte();
    switch (shape & 3) {
    case 1:
        format += std::to_string(input.size(false) + 1);
        break;
    case 2:
        format += '*';
        stars.width = true;
        stars.width_value = input.size(true);
        break;
    default:
        break;
    }
    switch (shape >> 2 & 3) {
    case 1:
        format += '.';
        precision = 0;
        break;
    case 2:
        precision = input.size(false);
        format += '.' + std::to_string(precision);
        break;
    case 3:
        format += ".*";
        stars.precision = true;
        stars.precision_value = input.size(true);
        precision = stars.precision_value;
        break;
    default:
        break;
    }

    const Letter& letter = letters[input.byte() % std::size(letters)];
    const std::string length = letter.lengths[input.byte() % count_lengths(letter)];
    format += length;
    format += letter.type;
    format += pieces[input.byte() % std::size(pieces)];
    format += pieces[input.byte() % std::size(pieces)];
    const bool grouping = (flags & 0x20) != 0;

    switch (letter.type) {
    case 'c':
        if (length == "l") {
            const auto value = static_cast<std::wint_t>(input.byte() < 224 ? input.byte() % 0x80 : input.bytes(3));
            if constexpr (sizeof(std::wint_t) < sizeof(int)) {
                run(false, format, stars, static_cast<int>(value));
            } else {
                run(false, format, stars, value);
            }
        } else {
            // Its low byte is printed: zero now and then.
            run(!grouping, format, stars, static_cast<int>(static_cast<std::int16_t>(input.bytes(2))));
        }
        return;
    case 's':
        if (length == "l") {
            const std::wstring text = text_argument<wchar_t>(input);
            run(false, format, stars, text.c_str());
        } else {
            const std::string text = text_argument<char>(input);
            if (precision >= 0 && static_cast<std::size_t>(precision) <= text.size() && (input.byte() & 1) != 0) {
                // As many bytes as the precision reads, with no zero byte
                // after them: a read further fails under the sanitizer.
                const auto count = static_cast<std::size_t>(precision);
                const std::unique_ptr<char[]> exact(new char[count == 0 ? 1 : count]);
                std::memcpy(exact.get(), text.data(), count);
                run(!grouping, format, stars, static_cast<const char*>(exact.get()));
            } else {
                run(!grouping, format, stars, text.c_str());
            }
        }
        return;
    case 'p':
        run(false, format, stars, reinterpret_cast<void*>(static_cast<std::uintptr_t>(input.bytes(sizeof(void*)))));
        return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        const std::uint64_t bits = input.bytes(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (length == "L") {
            long double wide = value;
            // Beyond what a double reaches, where long double can.
            if ((bits & 1) != 0) {
                wide *= 1e300L;
            }
            run(false, format, stars, wide);
        } else {
            run(false, format, stars, value);
        }
        return;
    }
    default:
        break;
    }
    if (length.empty() || length == "hh" || length == "h") {
        run_integer<int>(input, format, stars, letter.type);
    } else if (length == "l") {
        run_integer<long>(input, format, stars, letter.type);
    } else if (length == "ll") {
        run_integer<long long>(input, format, stars, letter.type);
    } else if (length == "j") {
        run_integer<std::intmax_t>(input, format, stars, letter.type);
    } else if (length == "z") {
        run_integer<std::make_signed_t<std::size_t>>(input, format, stars, letter.type);
    } else {
        run_integer<std::ptrdiff_t>(input, format, stars, letter.type);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    for (int conversions = 0; conversions < 8 && !input.empty(); ++conversions) {
        one_conversion(input);
    }
    return 0;
}
