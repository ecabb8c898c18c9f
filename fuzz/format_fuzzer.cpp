// Builds printf formats from arbitrary bytes, one conversion at a time with
// the text around it, between a "%d" and a "%s" of their own, and arguments
// of the matching type, and checks what must hold for every one of them:
// - the plain output of print is vsnprintf's, byte for byte, and print fails
//   where vsnprintf fails;
// - on a terminal, the format's own codes color that same text, whatever
//   brackets or codes the arguments and the conversions produce;
// - print_colored prints what write_colored prints for vsnprintf's text, on
//   a terminal and plain, and nothing at all where vsnprintf fails;
// - so do both the way a stream gets them: the pattern handed to vsnprintf,
//   or the pattern so far and the rest as it comes, whichever the reading
//   chooses.
// The "%s" after the conversion is taken only after the library has stepped
// past the conversion's own arguments, so a wrong step shows too.
//
// Every flag, width and precision (digits, '.', '*' with negative values),
// length and conversion comes up, with any value of its type: integers of
// every width, doubles of any bit pattern, strings of any bytes (brackets and
// codes among them), wide characters beyond what the C locale encodes.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>

#include "console/ansi_console.h"
#include "format/print_format.h"
#include "line_ends.h"
#include "printer/print_colored.h"

namespace {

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

// What write_colored prints for `text` on a terminal, or plain.
std::string colored_text(const std::string& text, bool terminal) {
    kolrix::detail::AnsiConsole console(terminal);
    kolrix::detail::write_colored(console, text);
    return std::string(console.output());
}

void compare(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;

    va_copy(copy, arguments);
    bool failed = false;
    const std::string expected = vformatted(format, copy, failed);
    va_end(copy);

    kolrix::detail::AnsiConsole plain(false);
    va_copy(copy, arguments);
    const int error = kolrix::detail::print_formatted(plain, kolrix::detail::CodesIn::format, format, &copy);
    va_end(copy);
    for (const bool terminal : {false, true}) {
        kolrix::detail::AnsiConsole console(terminal);
        va_copy(copy, arguments);
        const int colored_error =
            kolrix::detail::print_formatted(console, kolrix::detail::CodesIn::formatted_text, format, &copy);
        va_end(copy);
        if (failed) {
            check(colored_error != 0 && console.output().empty());
        } else {
            check(colored_error == 0 && console.output() == colored_text(expected, terminal));
        }
    }
    if (failed) {
        check(error != 0);
        va_end(arguments);
        return;
    }
    check(error == 0);
    check(plain.output() == expected);

    // No code after the format: an open bracket at its end would take it in.
    const std::string colored = std::string("[red]") + format;
    kolrix::detail::AnsiConsole terminal(true);
    va_copy(copy, arguments);
    check(kolrix::detail::print_formatted(terminal, kolrix::detail::CodesIn::format, colored.c_str(), &copy) == 0);
    va_end(copy);
    // The final restore goes before a final line end.
    if (!expected.empty() && expected.back() == '\n') {
        std::string ended = expected;
        ended.pop_back();
        if (!ended.empty() && ended.back() == '\r') {
            ended.pop_back();
        }
        check(terminal.output() == "\x1b[31m" + ended + "\x1b[39m" + expected.substr(ended.size()));
    } else {
        check(terminal.output() == "\x1b[31m" + expected + "\x1b[39m");
    }
    va_end(arguments);
}

// What a stream gets: the pattern, or the pattern so far and the rest as it
// comes, whichever the reading chooses, on a terminal and plain.
std::string streamed(kolrix::detail::CodesIn codes, const char* format, std::va_list arguments, bool terminal) {
    kolrix::detail::PatternConsole pattern(terminal);
    kolrix::detail::PatternPainter painter(pattern);
    kolrix::detail::Pieces pieces;
    std::va_list caller;
    va_copy(caller, arguments);
    std::va_list stepped;
    va_copy(stepped, arguments);
    const kolrix::detail::FormatReading reading =
        kolrix::detail::read_format(format, codes, pieces, &painter, &stepped);
    std::string printed;
    if (reading.way == kolrix::detail::FormatWay::pattern) {
        bool refused = false;
        printed = vformatted(pattern.c_str(), caller, refused);
        check(!refused);
    } else if (reading.way == kolrix::detail::FormatWay::as_it_comes) {
        kolrix::detail::AnsiConsole console(terminal);
        check(kolrix::detail::print_pattern_then_rest(console, painter, codes, reading, pieces, &caller, &stepped) ==
              0);
        printed = console.output();
    } else {
        // Formatted whole first (print_colored's wide conversions).
        check(reading.way == kolrix::detail::FormatWay::whole_first &&
              codes == kolrix::detail::CodesIn::formatted_text);
        bool refused = false;
        printed = colored_text(vformatted(format, caller, refused), terminal);
        check(!refused);
    }
    va_end(stepped);
    va_end(caller);
    return printed;
}

// Both calls as a stream gets them print what they print all as it comes.
void compare_stream(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    va_copy(copy, arguments);
    bool failed = false;
    const std::string expected = vformatted(format, copy, failed);
    va_end(copy);
    if (!failed) {
        const std::string colored = std::string("[bluebg]") + format;
        for (const bool terminal : {false, true}) {
            check(kolrix::detail::testing::terminal_cells(
                      streamed(kolrix::detail::CodesIn::formatted_text, format, arguments, terminal)) ==
                  kolrix::detail::testing::terminal_cells(colored_text(expected, terminal)));
            kolrix::detail::AnsiConsole all(terminal);
            va_copy(copy, arguments);
            check(kolrix::detail::print_formatted(all, kolrix::detail::CodesIn::format, colored.c_str(), &copy) == 0);
            va_end(copy);
            // The same bytes shown in the same colors: the pattern may set
            // colors again around a conversion that prints nothing.
            const std::string stream = streamed(kolrix::detail::CodesIn::format, colored.c_str(), arguments, terminal);
            check(kolrix::detail::testing::terminal_cells(stream) ==
                  kolrix::detail::testing::terminal_cells(all.output()));
        }
    }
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
void run(const std::string& conversion, const Stars& stars, Value value) {
    const std::string format = "%d" + conversion + "%s";
    const char* const last = "[b]last";
    // And once more as a stream gets it, with a last argument that holds no
    // code, for the way that print_colored takes when no argument can print
    // one.
    const char* const plain_last = "last]";
    if (stars.width && stars.precision) {
        compare(format.c_str(), 1, stars.width_value, stars.precision_value, value, last);
        compare_stream(format.c_str(), 1, stars.width_value, stars.precision_value, value, plain_last);
    } else if (stars.width) {
        compare(format.c_str(), 1, stars.width_value, value, last);
        compare_stream(format.c_str(), 1, stars.width_value, value, plain_last);
    } else if (stars.precision) {
        compare(format.c_str(), 1, stars.precision_value, value, last);
        compare_stream(format.c_str(), 1, stars.precision_value, value, plain_last);
    } else {
        compare(format.c_str(), 1, value, last);
        compare_stream(format.c_str(), 1, value, plain_last);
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

template <typename Signed>
void run_integer(Input& input, const std::string& format, const Stars& stars, char type) {
    using Unsigned = std::make_unsigned_t<Signed>;
    const auto bits = static_cast<Unsigned>(input.bytes(sizeof(Signed)));
    if (type == 'd' || type == 'i') {
        run(format, stars, static_cast<Signed>(bits));
    } else {
        run(format, stars, bits);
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
        break;
    case 2:
        format += '.' + std::to_string(input.size(false));
        break;
    case 3:
        format += ".*";
        stars.precision = true;
        stars.precision_value = input.size(true);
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

    switch (letter.type) {
    case 'c':
        if (length == "l") {
            const auto value = static_cast<std::wint_t>(input.byte() < 224 ? input.byte() % 0x80 : input.bytes(3));
            if constexpr (sizeof(std::wint_t) < sizeof(int)) {
                run(format, stars, static_cast<int>(value));
            } else {
                run(format, stars, value);
            }
        } else {
            run(format, stars, static_cast<int>(static_cast<std::int16_t>(input.bytes(2))));
        }
        return;
    case 's':
        if (length == "l") {
            const std::wstring text = text_argument<wchar_t>(input);
            run(format, stars, text.c_str());
        } else {
            const std::string text = text_argument<char>(input);
            run(format, stars, text.c_str());
        }
        return;
    case 'p':
        run(format, stars, reinterpret_cast<void*>(static_cast<std::uintptr_t>(input.bytes(sizeof(void*)))));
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
            run(format, stars, wide);
        } else {
            run(format, stars, value);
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
