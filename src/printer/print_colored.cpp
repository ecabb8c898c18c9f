#include "printer/print_colored.h"

#include <cstring>

#include "printer/color_codes.h"

namespace kolrix::detail {
namespace {

// The first `byte` of a zero-terminated text, or its end: one pass over the
// text where the C library can do it.
const char* find_or_end(const char* text, char byte) {
#if defined(__GLIBC__)
    return strchrnul(text, byte);
#else
    const char* const found = std::strchr(text, byte);
    return found != nullptr ? found : text + std::strlen(text);
#endif
}

}  // namespace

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
    if (!have_saved_) {
        // Colors that could not be read at the start could not be put back:
        // none are set.
        return meaning.action != CodeAction::unrecognised;
    }
    switch (meaning.action) {
    case CodeAction::foreground:
        set_foreground(console_, meaning.index, blink_);
        break;
    case CodeAction::background:
        set_background(console_, meaning.index);
        break;
    case CodeAction::restore:
        set_console_attributes(console_, saved_);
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
            next = keep_open_code(code, end);
            continue;
        }
        // An unterminated code in the last piece runs to the end of the text.
        next = end_code(open, close != nullptr ? close : end, close != nullptr);
    }
}

void CodeScanner::scan_string(const char* text) {
    const char* next = text;
    if (in_code_ && *next != '\0') {
        const char* const close = find_or_end(next, ']');
        next = go_on_with_code(next, *close == ']' ? close + 1 : close);
    }
    while (*next != '\0') {
        const char* const open = find_or_end(next, '[');
        if (open != next) {
            write_console(console_, next, static_cast<std::size_t>(open - next));
        }
        if (*open == '\0') {
            break;
        }
        const char* const close = find_or_end(open + 1, ']');
        if (*close == '\0') {
            keep_open_code(open + 1, close);
            break;
        }
        next = end_code(open, close, true);
    }
}

const char* CodeScanner::keep_open_code(const char* code, const char* end) {
    in_code_ = true;
    echoing_code_ = false;
    code_size_ = 0;
    return go_on_with_code(code, end);
}

const char* CodeScanner::end_code(const char* open, const char* close, bool closed) {
    const char* const next = closed ? close + 1 : close;
    const std::string_view name(open + 1, static_cast<std::size_t>(close - open - 1));
    // Echoed byte for byte: an unterminated code gets no ']' it did not
    // have. Only "[]" is silent.
    if (!act_on(name) && (!closed || !name.empty())) {
        write_console(console_, open, static_cast<std::size_t>(next - open));
    }
    return next;
}

const char* CodeScanner::go_on_with_code(const char* next, const char* end) {
    const auto* close = static_cast<const char*>(std::memchr(next, ']', static_cast<std::size_t>(end - next)));
    const char* const upto = close != nullptr ? close + 1 : end;
    const auto more = static_cast<std::size_t>((close != nullptr ? close : end) - next);
    if (!echoing_code_ && code_size_ + more > longest_code) {
        // Too long to mean anything: echoed as it comes.
        echoing_code_ = true;
        echo_kept_code(false);
    }
    if (echoing_code_) {
        write_console(console_, next, static_cast<std::size_t>(upto - next));
    } else {
        std::memcpy(code_ + 1 + code_size_, next, more);
        code_size_ += more;
        if (close != nullptr) {
            const std::string_view name(code_ + 1, code_size_);
            if (!act_on(name) && !name.empty()) {
                echo_kept_code(true);
            }
        }
    }
    if (close != nullptr) {
        in_code_ = false;
    }
    return upto;
}

void CodeScanner::echo_kept_code(bool close) {
    std::size_t size = 1 + code_size_;
    if (close) {
        code_[size++] = ']';
    }
    write_console(console_, code_, size);
}

void CodeScanner::finish() {
    if (in_code_ && !echoing_code_) {
        // An unterminated code runs to the end of the text: it still counts
        // when it is a name, and is echoed as typed otherwise, with no ']'
        // it did not have.
        if (!act_on(std::string_view(code_ + 1, code_size_))) {
            echo_kept_code(false);
        }
    }
    in_code_ = false;
    if (have_saved_) {
        set_console_attributes(console_, saved_);
    }
}

}  // namespace kolrix::detail
