#include "printer/print_format.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "printer/conversion.h"
#include "printer/print_colored.h"

namespace kolrix::detail {
namespace {

// Stands between the code scanner and the console: the scanner reads the
// format, never what a conversion produces, and hands this console the text
// between codes, which it writes with its conversions expanded. A bracket
// pair of the format that holds a '%' reaches it too, whole, as an
// unrecognised code: no code has a '%' in its name. No conversion holds a
// bracket either, so none is ever split between two writes. Attribute reads and changes pass through, so the colors are
// the format's alone. After a failure it passes on neither text nor colors: the caller puts back the word that the
// scanner read first.
class ExpandingConsole final : public Console {
public:
    ExpandingConsole(Console& target, std::va_list* arguments) : target_(target), arguments_(arguments) {}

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
        while (error_ == 0 && bytes != end) {
            const auto* percent =
                static_cast<const char*>(std::memchr(bytes, '%', static_cast<std::size_t>(end - bytes)));
            if (percent == nullptr) {
                percent = end;
            }
            if (percent != bytes) {
                write_console(target_, bytes, static_cast<std::size_t>(percent - bytes));
            }
            if (percent == end) {
                break;
            }
            // Checked with the whole format before.
            Conversion conversion;
            if (!parse_conversion(percent, conversion) || conversion.size > static_cast<std::size_t>(end - percent)) {
                error_ = EINVAL;
                break;
            }
            error_ = write_conversion(target_, conversion, arguments_);
            bytes = percent + conversion.size;
        }
        return error_ == 0;
    }

    int error() const { return error_; }

    // The console's word when the scanner first read it, if it could.
    bool saved(Attributes& word) const {
        word = saved_;
        return have_saved_;
    }

private:
    Console& target_;
    std::va_list* arguments_;
    int error_ = 0;
    bool have_saved_ = false;
    Attributes saved_ = 0;
};

}  // namespace

int check_format(const char* format) {
    for (const char* at = std::strchr(format, '%'); at != nullptr; at = std::strchr(at, '%')) {
        Conversion conversion;
        if (!parse_conversion(at, conversion)) {
            return EINVAL;
        }
        at += conversion.size;
    }
    return 0;
}

namespace {

// Runs `scan` on an ExpandingConsole over `console`, with a copy of the
// arguments of our own, whose address every platform's va_list allows
// taking (a parameter of array type has decayed to a pointer).
template <typename Scan>
int expanding(Console& console, const char* format, std::va_list arguments, Scan scan) {
    if (check_format(format) != 0) {
        return EINVAL;
    }
    std::va_list remaining;
    va_copy(remaining, arguments);
    ExpandingConsole expanding(console, &remaining);
    scan(expanding);
    va_end(remaining);
    return expanding.error();
}

}  // namespace

int vprint_format(Console& console, const char* format, std::va_list arguments) {
    Attributes saved = 0;
    bool have_saved = false;
    const int error = expanding(console, format, arguments, [&](ExpandingConsole& expanding) {
        write_colored(expanding, format);
        have_saved = expanding.saved(saved);
    });
    if (error != 0 && have_saved) {
        set_console_attributes(console, saved);
    }
    return error;
}

int print_format(Console& console, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int error = vprint_format(console, format, arguments);
    va_end(arguments);
    return error;
}

int rewrite_format(Console& console, const char* format) {
    if (check_format(format) != 0) {
        return EINVAL;
    }
    write_colored(console, format);
    return 0;
}

int expand_format(Console& console, const char* format, std::va_list arguments) {
    return expanding(console, format, arguments,
                     [&](ExpandingConsole& expanding) { expanding.write(format, std::strlen(format)); });
}

FormatPlan plan_format(const char* format) {
    FormatPlan plan;
    plan.codes_whole = true;
    for (const char* open = std::strchr(format, '['); open != nullptr; open = std::strchr(open, '[')) {
        const char* const close = std::strchr(open + 1, ']');
        const char* const end = close != nullptr ? close : open + std::strlen(open);
        if (std::memchr(open, '%', static_cast<std::size_t>(end - open)) != nullptr) {
            plan.codes_whole = false;
            break;
        }
        if (close == nullptr) {
            break;
        }
        open = close + 1;
    }
    plan.kinds_known = true;
    std::size_t count = 0;
    for (const char* at = std::strchr(format, '%'); at != nullptr; at = std::strchr(at, '%')) {
        Conversion conversion;
        if (!parse_conversion(at, conversion)) {
            return plan;  // not valid
        }
        ArgumentKind kinds[3];
        const std::size_t taken = argument_kinds(conversion, kinds);
        for (std::size_t i = 0; i < taken; ++i) {
            if (count < FormatPlan::most_arguments) {
                plan.kinds[count] = kinds[i];
            }
            ++count;
        }
        at += conversion.size;
    }
    plan.valid = true;
    plan.kinds_known = count <= FormatPlan::most_arguments;
    plan.may_refuse = !plan.kinds_known;
    for (std::size_t i = 0; i < count && i < FormatPlan::most_arguments; ++i) {
        if (plan.kinds[i] == ArgumentKind::wide_character || plan.kinds[i] == ArgumentKind::wide_string) {
            plan.may_refuse = true;
        }
    }
    plan.argument_count = static_cast<unsigned char>(plan.kinds_known ? count : 0);
    return plan;
}

bool codes_only_in_format(const FormatPlan& plan, std::va_list arguments) {
    if (!plan.valid || !plan.codes_whole || !plan.kinds_known) {
        return false;
    }
    std::va_list remaining;
    va_copy(remaining, arguments);
    bool only = true;
    for (std::size_t i = 0; only && i < plan.argument_count; ++i) {
        only = takes_no_bracket(plan.kinds[i], &remaining);
    }
    va_end(remaining);
    return only;
}

}  // namespace kolrix::detail
