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
    // errno stays the caller's: glibc's %m prints it.
    char line[FormatBufferSize];
    std::va_list again;
    va_copy(again, arguments);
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
    CodeScanner scanner(console);
    scanner.scan(text.data(), text.size(), true);
    scanner.finish();
}

CodeScanner::CodeScanner(Console& console) : console_(console) {
    have_saved_ = get_console_attributes(console_, saved_);
}

bool CodeScanner::act_on(std::string_view code) {
    const CodeMeaning meaning = decode_code(code);
    switch (meaning.action) {
    case CodeAction::foreground:
        set_foreground(console_, meaning.index, blink_);
        break;
    case CodeAction::background:
        set_background(console_, meaning.index);
        break;
    case CodeAction::restore:
        if (have_saved_) {
            set_console_attributes(console_, saved_);
        }
        break;
    case CodeAction::blink_on:
        blink_ = true;
        break;
    case CodeAction::blink_off:
        blink_ = false;
        break;
    case CodeAction::unrecognised:
        return false;
    }
    return true;
}

bool CodeScanner::write(const char* bytes, std::size_t size) {
    scan(bytes, size, false);
    return true;
}

void CodeScanner::scan(const char* bytes, std::size_t size, bool last) {
    const char* next = bytes;
    const char* const end = bytes + size;
    if (in_code_ && next != end) {
        next = go_on_with_code(next, end);
    }
    while (next != end) {
        const auto* open = static_cast<const char*>(std::memchr(next, '[', static_cast<std::size_t>(end - next)));
        if (open == nullptr) {
            open = end;
        }
        if (open != next) {
            write_console(console_, next, static_cast<std::size_t>(open - next));
        }
        if (open == end) {
            break;
        }
        const char* const code = open + 1;
        const auto* close = static_cast<const char*>(std::memchr(code, ']', static_cast<std::size_t>(end - code)));
        if (close == nullptr && !last) {
            // Left open by this piece: the next ones may close it.
            in_code_ = true;
            echoing_code_ = false;
            code_size_ = 0;
            next = go_on_with_code(code, end);
            continue;
        }
        // An unterminated code in the last piece runs to the end of the text.
        const char* const code_end = close != nullptr ? close : end;
        next = close != nullptr ? close + 1 : end;
        const std::string_view name(code, static_cast<std::size_t>(code_end - code));
        // Echoed byte for byte: an unterminated code gets no ']' it did not
        // have. Only "[]" is silent.
        if (!act_on(name) && (close == nullptr || !name.empty())) {
            write_console(console_, open, static_cast<std::size_t>(next - open));
        }
    }
}

const char* CodeScanner::go_on_with_code(const char* next, const char* end) {
    const auto* close = static_cast<const char*>(std::memchr(next, ']', static_cast<std::size_t>(end - next)));
    const char* const upto = close != nullptr ? close + 1 : end;
    const auto more = static_cast<std::size_t>((close != nullptr ? close : end) - next);
    if (!echoing_code_ && code_size_ + more > longest_code) {
        // Too long to mean anything: echoed as it comes.
        echoing_code_ = true;
        write_console(console_, "[", 1);
        if (code_size_ != 0) {
            write_console(console_, code_, code_size_);
        }
    }
    if (echoing_code_) {
        write_console(console_, next, static_cast<std::size_t>(upto - next));
    } else {
        std::memcpy(code_ + code_size_, next, more);
        code_size_ += more;
        if (close != nullptr) {
            const std::string_view name(code_, code_size_);
            if (!act_on(name) && !name.empty()) {
                code_[code_size_] = ']';
                write_console(console_, "[", 1);
                write_console(console_, code_, code_size_ + 1);
            }
        }
    }
    if (close != nullptr) {
        in_code_ = false;
    }
    return upto;
}

void CodeScanner::finish() {
    if (in_code_ && !echoing_code_) {
        // An unterminated code runs to the end of the text: it still counts
        // when it is a name, and is echoed as typed otherwise, with no ']'
        // it did not have.
        if (!act_on(std::string_view(code_, code_size_))) {
            write_console(console_, "[", 1);
            if (code_size_ != 0) {
                write_console(console_, code_, code_size_);
            }
        }
    }
    in_code_ = false;
    if (have_saved_) {
        set_console_attributes(console_, saved_);
    }
}

}  // namespace kolrix::detail
