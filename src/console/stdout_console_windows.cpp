#include <cstdio>
#include <string>

#include "console/stdout_console.h"
#include "console/win32.h"

namespace kolrix {
namespace {

// Every operation looks the handle up afresh, so it works on whatever
// standard output is at that moment.
win32::Handle standard_output() {
    return GetStdHandle(win32::std_output_handle);
}

bool is_console(win32::Handle handle) {
    win32::Dword mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Large texts go to the console in pieces that every version of it takes.
constexpr int console_piece = 8 * 1024;
// Bytes converted to UTF-16 at a time.
constexpr std::size_t max_conversion = std::size_t{1} << 20;

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Writes UTF-16 text, never splitting a surrogate pair between two pieces.
bool write_characters(win32::Handle console, const wchar_t* characters, int count) {
    while (count > 0) {
        int piece = count < console_piece ? count : console_piece;
        if (piece < count && is_high_surrogate(characters[piece - 1])) {
            --piece;
        }
        if (WriteConsoleW(console, characters, static_cast<win32::Dword>(piece), nullptr, nullptr) == 0) {
            return false;
        }
        characters += piece;
        count -= piece;
    }
    return true;
}

}  // namespace

bool StdoutConsole::read_attributes(Attributes& word) {
    win32::ScreenBufferInfo info{};
    if (GetConsoleScreenBufferInfo(standard_output(), &info) == 0) {
        return false;
    }
    word = info.attributes;
    return true;
}

bool StdoutConsole::apply_attributes(Attributes word, Change) {
    return SetConsoleTextAttribute(standard_output(), word) != 0;
}

bool StdoutConsole::write(const char* bytes, std::size_t size) {
    const win32::Handle handle = standard_output();
    if (!is_console(handle)) {
        redirected_.append(bytes, size);
        return true;
    }
    // The text is UTF-8; the console takes it as UTF-16, whatever its code
    // page. Codes and brackets are ASCII, so no text written here starts or
    // ends inside a character; a very long one is cut between characters.
    while (size > 0) {
        std::size_t piece = size < max_conversion ? size : max_conversion;
        while (piece < size && piece > 1 && (static_cast<unsigned char>(bytes[piece]) & 0xC0) == 0x80) {
            --piece;
        }
        const int length = static_cast<int>(piece);
        const int count = MultiByteToWideChar(win32::code_page_utf8, 0, bytes, length, nullptr, 0);
        std::wstring characters(static_cast<std::size_t>(count), L'\0');
        MultiByteToWideChar(win32::code_page_utf8, 0, bytes, length, characters.data(), count);
        if (!write_characters(handle, characters.data(), count)) {
            if (error_ == 0) {
                error_ = GetLastError();
            }
            return false;
        }
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool StdoutConsole::flush() {
    const win32::Handle handle = standard_output();
    const char* next = redirected_.data();
    std::size_t left = redirected_.size();
    while (left > 0 && error_ == 0) {
        const win32::Dword piece = left < 0x40000000 ? static_cast<win32::Dword>(left) : 0x40000000;
        win32::Dword written = 0;
        if (WriteFile(handle, next, piece, &written, nullptr) == 0 || written == 0) {
            error_ = GetLastError();
            if (error_ == 0) {
                error_ = win32::error_write_fault;
            }
            break;
        }
        next += written;
        left -= written;
    }
    redirected_.clear();
    if (error_ == 0) {
        return true;
    }
    describe_error();
    return false;
}

const char* StdoutConsole::error_text() const {
    return error_text_;
}

void StdoutConsole::describe_error() {
    const win32::Dword length = FormatMessageA(win32::format_message_from_system | win32::format_message_ignore_inserts,
                                               nullptr, error_, 0, error_text_, sizeof error_text_, nullptr);
    if (length == 0) {
        std::snprintf(error_text_, sizeof error_text_, "system error %lu", error_);
        return;
    }
    // The system's messages end in a full stop and a line end.
    win32::Dword end = length;
    while (end > 0 && (error_text_[end - 1] == '\r' || error_text_[end - 1] == '\n' || error_text_[end - 1] == '.' ||
                       error_text_[end - 1] == ' ')) {
        --end;
    }
    error_text_[end] = '\0';
}

}  // namespace kolrix
