#include "printer/print_colored.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ansi_console.h"
#include "printer/color_codes.h"
#include "printer/print_format.h"

namespace kolrix::detail {
namespace {

// Formatted text up to this size stays on the stack.
constexpr std::size_t FormatBufferSize = 1024;

}  // namespace

int print_colored(Console& console, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int refused = vprint_colored(console, format, arguments);
    va_end(arguments);
    return refused;
}

int vprint_colored(Console& console, const char* format, std::va_list arguments) {
    if (check_format(format) == 0) {
        // One pass: each conversion formatted alone, a plain %s copied, the
        // whole text collected before its codes are read.
        AnsiConsole text(false);
        const int refused = expand_format(text, format, arguments);
        if (refused != 0) {
            return refused;
        }
        if (text.out_of_memory()) {
            return ENOMEM;
        }
        write_colored(console, text.output());
        return 0;
    }
    // What only the C library can do in one go (positional arguments): on
    // the stack when short, else again into a buffer of the exact size.
    char line[FormatBufferSize];
    std::va_list again;
    va_copy(again, arguments);
    errno = 0;
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    if (length < 0) {
        va_end(again);
        return errno != 0 ? errno : EINVAL;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof line) {
        va_end(again);
        write_colored(console, std::string_view(line, size));
        return 0;
    }
    // malloc rather than new: running out of memory is reported, not thrown.
    char* const text = static_cast<char*>(std::malloc(size + 1));
    if (text == nullptr) {
        va_end(again);
        return ENOMEM;
    }
    std::vsnprintf(text, size + 1, format, again);
    va_end(again);
    write_colored(console, std::string_view(text, size));
    std::free(text);
    return 0;
}

void write_colored(Console& console, std::string_view text) {
    Attributes saved = 0;
    const bool have_saved = get_console_attributes(console, saved);
    bool blink = false;

    const char* next = text.data();
    const char* const end = next + text.size();
    while (next != end) {
        const auto* open = static_cast<const char*>(std::memchr(next, '[', static_cast<std::size_t>(end - next)));
        if (open == nullptr) {
            open = end;
        }
        if (open != next) {
            write_console(console, next, static_cast<std::size_t>(open - next));
        }
        if (open == end) {
            break;
        }

        const char* const code = open + 1;
        const auto* close = static_cast<const char*>(std::memchr(code, ']', static_cast<std::size_t>(end - code)));
        // An unterminated code runs to the end of the text.
        const char* const code_end = close != nullptr ? close : end;
        next = close != nullptr ? close + 1 : end;
        const std::string_view name(code, static_cast<std::size_t>(code_end - code));

        const CodeMeaning meaning = decode_code(name);
        switch (meaning.action) {
        case CodeAction::foreground:
            set_foreground(console, meaning.index, blink);
            break;
        case CodeAction::background:
            set_background(console, meaning.index);
            break;
        case CodeAction::restore:
            if (have_saved) {
                set_console_attributes(console, saved);
            }
            break;
        case CodeAction::blink_on:
            blink = true;
            break;
        case CodeAction::blink_off:
            blink = false;
            break;
        case CodeAction::unrecognised:
            // Echoed byte for byte: an unterminated code gets no ']' it did
            // not have. Only "[]" is silent.
            if (close == nullptr || !name.empty()) {
                write_console(console, open, static_cast<std::size_t>(next - open));
            }
            break;
        }
    }

    if (have_saved) {
        set_console_attributes(console, saved);
    }
}

}  // namespace kolrix::detail
