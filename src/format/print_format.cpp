#include "format/print_format.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/byte_buffer.h"
#include "format/conversion.h"
#include "printer/color_codes.h"
#include "printer/print_colored.h"

namespace kolrix::detail {
namespace {

// Formatted text up to this size stays on the stack.
constexpr std::size_t FormatBufferSize = 1024;

// Formats `pattern` with a copy of `arguments` and hands the text to `take`: on
// the stack when it fits, else in memory of its exact size. Returns 0, or
// the errno value of the formatting that failed (a C library that gives no
// errno: EOVERFLOW, the one failure that every one of them shares), or
// ENOMEM.
template <typename Take>
int format_text(const char* pattern, std::va_list* arguments, Take take) {
    char line[FormatBufferSize];
    std::va_list copy;
    va_copy(copy, *arguments);
    const int length = std::vsnprintf(line, sizeof line, pattern, copy);
    va_end(copy);
    if (length < 0) {
        return errno != 0 ? errno : EOVERFLOW;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof line) {
        take(line, size);
        return 0;
    }
    // malloc rather than new: running out of memory is reported, not thrown.
    char* const text = static_cast<char*>(std::malloc(size + 1));
    if (text == nullptr) {
        return ENOMEM;
    }
    va_copy(copy, *arguments);
    std::vsnprintf(text, size + 1, pattern, copy);
    va_end(copy);
    take(text, size);
    std::free(text);
    return 0;
}

bool is_plain_string(const Conversion& conversion) {
    return conversion.type == 's' && conversion.length == Length::none && conversion.flags == 0 &&
           conversion.width < 0 && !conversion.width_argument && conversion.precision < 0 &&
           !conversion.precision_argument;
}

// Writes pieces of a checked, zero-terminated format to its target with their
// conversions done, taking the caller's arguments in order: the text between
// conversions as it is; each run of conversions (and the text between them)
// by one vsnprintf, handed the run exactly as the format has it, '*' and
// all, with the arguments from where the run begins; and a plain "%s" straight
// from its argument, never copied, however long.
//
// Placed between the code scanner and the console (print), it sees only the
// format's text between codes, and a bracket pair of the format that holds a
// '%', which reaches it whole as an unrecognised code: no conversion holds a
// bracket, so none is split between two writes. Placed before the scanner
// (print_colored), it hands the scanner everything that is printed.
//
// After a failure it passes on neither text nor colors: the caller puts back
// the word that was read first.
class Formatter final : public Console {
public:
    Formatter(Console& target, std::va_list* arguments) : target_(target), arguments_(arguments) {}
    // Before the scanner, a plain "%s" is handed to it as a zero-terminated
    // text, so that its end and its codes are found in one pass.
    Formatter(CodeScanner& scanner, std::va_list* arguments)
        : target_(scanner), scanner_(&scanner), arguments_(arguments) {}

    bool read_attributes(Attributes& word) override {
        const bool read = target_.read_attributes(word);
        if (read && !have_saved_) {
            saved_ = word;
            have_saved_ = true;
        }
        return read;
    }

    bool apply_attributes(Attributes word, Change change) override {
        return error_ == 0 && target_.apply_attributes(word, change);
    }

    bool write(const char* bytes, std::size_t size) override {
        const char* const end = bytes + size;
        // The text not yet written, and where its first conversion is.
        const char* pending = bytes;
        const char* run = nullptr;
        const char* at = bytes;
        while (error_ == 0) {
            const auto* percent = static_cast<const char*>(std::memchr(at, '%', static_cast<std::size_t>(end - at)));
            if (percent == nullptr) {
                break;
            }
            Conversion conversion;
            if (!parse_conversion(percent, conversion) || conversion.size > static_cast<std::size_t>(end - percent)) {
                error_ = EINVAL;  // the format was checked: a piece cut inside a conversion
                break;
            }
            at = percent + conversion.size;
            // A null pointer is the C library's to print, as it prints it
            // for printf: it goes with the run.
            if (is_plain_string(conversion) && next_string() != nullptr) {
                pending = write_run(pending, run, percent);
                run = nullptr;
                const char* const text = va_arg(*arguments_, const char*);
                if (scanner_ != nullptr) {
                    scanner_->scan_string(text);
                } else {
                    pass_on(text, std::strlen(text));
                }
                pending = at;
                continue;
            }
            ArgumentKind kinds[3];
            const std::size_t taken = argument_kinds(conversion, kinds);
            if (kind_count_ + taken > max_kinds) {
                pending = write_run(pending, run, percent);
                run = nullptr;
            }
            if (run == nullptr) {
                run = percent;
            }
            for (std::size_t i = 0; i < taken; ++i) {
                kinds_[kind_count_++] = kinds[i];
            }
        }
        if (error_ == 0) {
            pending = write_run(pending, run, end);
        }
        return error_ == 0;
    }

    int error() const { return error_; }

    // The console's word when it was first read, if it could be.
    bool saved(Attributes& word) const {
        word = saved_;
        return have_saved_;
    }

private:
    static constexpr std::size_t max_kinds = 16;

    // Writes the text from `pending` to `end`, whose conversions start at
    // `run` (none when null); returns `end`.
    const char* write_run(const char* pending, const char* run, const char* end) {
        if (run == nullptr) {
            pass_on(pending, static_cast<std::size_t>(end - pending));
            return end;
        }
        pass_on(pending, static_cast<std::size_t>(run - pending));
        // The run as a text of its own for vsnprintf: where it ends the
        // format, the format's own zero byte ends it.
        ByteBuffer copy;
        const char* pattern = run;
        if (*end != '\0') {
            copy.append(run, static_cast<std::size_t>(end - run));
            copy.append("", 1);
            if (copy.failed()) {
                error_ = ENOMEM;
                return end;
            }
            pattern = copy.data();
        }
        error_ = format_text(pattern, arguments_, [this](const char* text, std::size_t size) { pass_on(text, size); });
        for (std::size_t i = 0; i < kind_count_; ++i) {
            skip_argument(kinds_[i], arguments_);
        }
        kind_count_ = 0;
        return end;
    }

    // The string that a "%s" after the run so far takes.
    const char* next_string() const {
        std::va_list copy;
        va_copy(copy, *arguments_);
        for (std::size_t i = 0; i < kind_count_; ++i) {
            skip_argument(kinds_[i], &copy);
        }
        const char* const text = va_arg(copy, const char*);
        va_end(copy);
        return text;
    }

    void pass_on(const char* bytes, std::size_t size) {
        if (size != 0) {
            write_console(target_, bytes, size);
        }
    }

    Console& target_;
    CodeScanner* scanner_ = nullptr;
    std::va_list* arguments_;
    ArgumentKind kinds_[max_kinds] = {};
    std::size_t kind_count_ = 0;
    int error_ = 0;
    bool have_saved_ = false;
    Attributes saved_ = 0;
};

}  // namespace

FormatCheck check_format(const char* format) {
    FormatCheck check;
    for (const char* at = std::strchr(format, '%'); at != nullptr; at = std::strchr(at, '%')) {
        Conversion conversion;
        if (!parse_conversion(at, conversion)) {
            check.parsed = false;
            break;
        }
        if (conversion.length == Length::l && (conversion.type == 'c' || conversion.type == 's')) {
            check.wide = true;
        }
        at += conversion.size;
    }
    return check;
}

int vprint_format(Console& console, const char* format, std::va_list arguments) {
    if (format == nullptr || !check_format(format).parsed) {
        return EINVAL;
    }
    // A copy of our own, whose address every platform's va_list allows
    // taking (a parameter of array type has decayed to a pointer).
    std::va_list remaining;
    va_copy(remaining, arguments);
    Formatter formatter(console, &remaining);
    write_colored(formatter, format);
    va_end(remaining);
    const int error = formatter.error();
    Attributes saved = 0;
    if (error != 0 && formatter.saved(saved)) {
        set_console_attributes(console, saved);
    }
    return error;
}

int vprint_colored(Console& console, const char* format, std::va_list arguments) {
    if (format == nullptr) {
        return EINVAL;
    }
    std::va_list remaining;
    va_copy(remaining, arguments);
    int error = 0;
    const FormatCheck check = check_format(format);
    if (!check.parsed || check.wide) {
        error = format_text(format, &remaining, [&console](const char* text, std::size_t size) {
            write_colored(console, {text, size});
        });
    } else {
        CodeScanner scanner(console);
        Formatter formatter(scanner, &remaining);
        formatter.write(format, std::strlen(format));
        scanner.finish();
        error = formatter.error();
    }
    va_end(remaining);
    return error;
}

namespace {

// Steps `arguments` past what `conversion` takes.
void skip_arguments(const Conversion& conversion, std::va_list* arguments) {
    ArgumentKind kinds[3];
    const std::size_t taken = argument_kinds(conversion, kinds);
    for (std::size_t i = 0; i < taken; ++i) {
        skip_argument(kinds[i], arguments);
    }
}

// Whether `text` is short and holds no '['. A ']' alone opens nothing: with
// no '[' in any argument and every '[' of the format outside a bracket pair
// that holds a conversion, no argument's text can end up inside a code.
bool short_without_open_bracket(const char* text) {
    constexpr std::size_t looked_at = 256;
    const std::size_t size = strnlen(text, looked_at);
    return size < looked_at && std::memchr(text, '[', size) == nullptr;
}

// Takes an argument of `kind` from `arguments`; whether what it prints
// cannot hold a '[', as ReadyFormat::complete looks at it.
bool prints_no_open_bracket(ArgumentKind kind, std::va_list* arguments) {
    switch (kind) {
    case ArgumentKind::string: {
        const char* const text = va_arg(*arguments, const char*);
        return text == nullptr || short_without_open_bracket(text);
    }
    case ArgumentKind::character:
        return static_cast<unsigned char>(va_arg(*arguments, int)) != '[';
    case ArgumentKind::int_value:
        va_arg(*arguments, int);
        return true;
    case ArgumentKind::double_value:
        va_arg(*arguments, double);
        return true;
    case ArgumentKind::wide_character:
    case ArgumentKind::wide_string:
        return false;
    default:
        skip_argument(kind, arguments);
        return true;
    }
}

// The same for what `conversion` takes.
bool prints_no_open_bracket(const Conversion& conversion, std::va_list* arguments) {
    // A string with a precision may lack a zero byte.
    if (conversion.type == 's' && (conversion.precision >= 0 || conversion.precision_argument)) {
        return false;
    }
    ArgumentKind kinds[3];
    const std::size_t taken = argument_kinds(conversion, kinds);
    for (std::size_t i = 0; i < taken; ++i) {
        if (!prints_no_open_bracket(kinds[i], arguments)) {
            return false;
        }
    }
    return true;
}

// What a byte of a format stops: the run of text that it would end (a '%',
// a '[' or the zero byte), and a code's name ('%', ']' or the zero byte).
enum : unsigned char { ends_text = 1, ends_name = 2 };

struct FormatBytes {
    unsigned char of[256] = {};
    constexpr FormatBytes() {
        of[0] = ends_text | ends_name;
        of[static_cast<unsigned char>('%')] = ends_text | ends_name;
        of[static_cast<unsigned char>('[')] = ends_text;
        of[static_cast<unsigned char>(']')] = ends_name;
    }
    constexpr bool stops(char byte, unsigned char what) const {
        return (of[static_cast<unsigned char>(byte)] & what) != 0;
    }
};
constexpr FormatBytes format_bytes;

// The pass of rewrite_format, made for a terminal behind `out` (`attached`:
// the codes act on it, and the last conversion is noted for the final
// restore) and for none (a code only has to be told from text).
template <bool attached>
ReadyFormat rewrite(const char* format, AnsiConsole& out, std::va_list* arguments) {
    ReadyFormat ready;
    // The codes act on `out` as the code scanner would have them act.
    std::optional<CodeScanner> codes;
    if constexpr (attached) {
        codes.emplace(out);
    }
    // The format's text not yet written, and whether only codes stand after
    // a last plain "%s" or "%c".
    const char* text = format;
    bool only_codes_after = false;
    // The end of a bracket pair that holds a '%', printed as typed: a '['
    // before it opens no code.
    const char* typed_until = format;
    const char* at = format;
    for (;;) {
        const char* const literal = at;
        while (!format_bytes.stops(*at, ends_text)) {
            ++at;
        }
        if (attached && at != literal) {
            only_codes_after = false;
        }
        if (*at == '\0') {
            break;
        }
        if (*at == '%') {
            // A letter alone is taken as it stands, without a Conversion.
            std::size_t size = 2;
            if (const unsigned char alone = letters.alone[static_cast<unsigned char>(at[1])]; alone != 0) {
                if (arguments != nullptr && !prints_no_open_bracket(static_cast<ArgumentKind>(alone - 1), arguments)) {
                    return ready;
                }
            } else {
                Conversion conversion;
                if (!parse_longer_conversion(at, conversion) ||
                    (arguments != nullptr && !prints_no_open_bracket(conversion, arguments))) {
                    return ready;
                }
                size = conversion.size;
            }
            if constexpr (attached) {
                only_codes_after = size == 2 && (at[1] == 's' || at[1] == 'c');
                ready.last_conversion = out.output().size() + static_cast<std::size_t>(at - text);
            }
            at += size;
            continue;
        }
        // A code runs to the next ']' or the end; one that holds a '%' is
        // printed as typed, its conversions done.
        const char* end = at + 1;
        while (!format_bytes.stops(*end, ends_name)) {
            ++end;
        }
        if (at < typed_until || *end == '%') {
            if (arguments != nullptr) {
                return ready;
            }
            if (*end == '%') {
                const char* const close = std::strchr(end, ']');
                typed_until = close != nullptr ? close : end + std::strlen(end);
            }
            only_codes_after = false;
            ++at;
            continue;
        }
        const char* const after = *end == ']' ? end + 1 : end;
        const std::string_view name(at + 1, static_cast<std::size_t>(end - at - 1));
        if (at != text) {
            out.AnsiConsole::write(text, static_cast<std::size_t>(at - text));
        }
        text = at;
        bool acted = false;
        if constexpr (attached) {
            acted = codes->act_on(name);
        } else {
            acted = decode_code(name).action != CodeAction::unrecognised;
        }
        if (acted || (name.empty() && *end == ']')) {
            text = after;
        } else {
            only_codes_after = false;
        }
        at = after;
    }
    ready.complete = true;
    if constexpr (!attached) {
        // The rest of the format with its zero byte: nothing comes after it.
        out.AnsiConsole::write(text, static_cast<std::size_t>(at + 1 - text));
    } else {
        out.AnsiConsole::write(text, static_cast<std::size_t>(at - text));
        codes->finish();
        if (!only_codes_after || !out.colored()) {
            ready.last_conversion = 0;
        }
        out.restore_before_line_end();
        out.write("", 1);
    }
    return ready;
}

}  // namespace

ReadyFormat rewrite_format(const char* format, AnsiConsole& out, std::va_list* arguments) {
    return out.attached() ? rewrite<true>(format, out, arguments) : rewrite<false>(format, out, arguments);
}

std::string_view last_argument_line(const char* rewritten, std::size_t last, std::va_list arguments, char& character) {
    // Stepped past the arguments before it as the conversions before it in
    // the rewritten text take them, however many.
    std::va_list remaining;
    va_copy(remaining, arguments);
    for (const char* at = std::strchr(rewritten, '%'); at != nullptr && at < rewritten + last;
         at = std::strchr(at, '%')) {
        Conversion conversion;
        parse_conversion(at, conversion);
        skip_arguments(conversion, &remaining);
        at += conversion.size;
    }
    std::string_view line;
    if (rewritten[last + 1] == 'c') {
        character = static_cast<char>(va_arg(remaining, int));
        line = {&character, 1};
    } else if (const char* const text = va_arg(remaining, const char*); text != nullptr) {
        line = text;
    }
    va_end(remaining);
    return !line.empty() && line.back() == '\n' ? line : std::string_view();
}

}  // namespace kolrix::detail
