#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "console/stdout_console.h"

namespace kolrix {
namespace {

// Every operation looks the handle up afresh, so it works on whatever
// standard output is at that moment.
HANDLE standard_output() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Ctrl+C, Ctrl+Break or a closed console window can end the process between
// a color change and the final restore. Windows then runs the control
// handler below on a thread of its own: it puts back the word found before
// the first change, then lets Windows end the process as it would have.
//
// The console operations of the run take `console_turn` one at a time, so
// the handler's restore never lands between two of them, and once it has
// run, nothing changes the console again.
SRWLOCK console_turn = SRWLOCK_INIT;
std::atomic<bool> ending{false};
std::atomic<bool> colors_changed{false};
WORD word_before_colors = 0;  // written once, before colors_changed is set

// How long the handler waits for an operation in progress (a console paused
// by a selection holds its write): then it restores anyway.
constexpr int turn_wait_tries = 100;
constexpr DWORD turn_wait_step_ms = 10;

BOOL WINAPI restore_then_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    for (int tries = 0; tries < turn_wait_tries && TryAcquireSRWLockExclusive(&console_turn) == 0; ++tries) {
        Sleep(turn_wait_step_ms);
    }
    ending = true;
    if (colors_changed) {
        SetConsoleTextAttribute(standard_output(), word_before_colors);
    }
    // The turn, if taken, is kept: the run waits until the process ends.
    return FALSE;
}

// One console operation's turn; false when the process is ending.
class Turn {
public:
    Turn() { AcquireSRWLockExclusive(&console_turn); }
    ~Turn() { ReleaseSRWLockExclusive(&console_turn); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    bool open() const { return !ending; }
};

// Large texts go to the console in pieces that every version of it takes.
constexpr int console_piece = 8 * 1024;
// Bytes converted to UTF-16 at a time.
constexpr std::size_t max_conversion = std::size_t{1} << 20;

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Writes UTF-16 text, never splitting a surrogate pair between two pieces.
bool write_characters(HANDLE console, const wchar_t* characters, int count) {
    while (count > 0) {
        int piece = count < console_piece ? count : console_piece;
        if (piece < count && is_high_surrogate(characters[piece - 1])) {
            --piece;
        }
        const Turn turn;
        if (!turn.open() || WriteConsoleW(console, characters, static_cast<DWORD>(piece), nullptr, nullptr) == 0) {
            return false;
        }
        characters += piece;
        count -= piece;
    }
    return true;
}

}  // namespace

bool StdoutConsole::read_attributes(Attributes& word) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(standard_output(), &info) == 0) {
        return false;
    }
    word = info.wAttributes;
    return true;
}

bool StdoutConsole::apply_attributes(Attributes word, Change) {
    const HANDLE console = standard_output();
    const Turn turn;
    if (!turn.open()) {
        return false;
    }
    if (!colors_changed) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(console, &info) == 0) {
            return false;
        }
        word_before_colors = info.wAttributes;
        colors_changed = true;
        SetConsoleCtrlHandler(restore_then_end, TRUE);
    }
    return SetConsoleTextAttribute(console, word) != 0;
}

bool StdoutConsole::write(const char* bytes, std::size_t size) {
    const HANDLE handle = standard_output();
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
        const int count = MultiByteToWideChar(CP_UTF8, 0, bytes, length, nullptr, 0);
        std::wstring characters(static_cast<std::size_t>(count), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, bytes, length, characters.data(), count);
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
    const HANDLE handle = standard_output();
    const char* next = redirected_.data();
    std::size_t left = redirected_.size();
    while (left > 0 && error_ == 0) {
        const DWORD piece = left < 0x40000000 ? static_cast<DWORD>(left) : 0x40000000;
        DWORD written = 0;
        if (WriteFile(handle, next, piece, &written, nullptr) == 0 || written == 0) {
            error_ = GetLastError();
            if (error_ == 0) {
                error_ = ERROR_WRITE_FAULT;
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
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error_, 0,
                                        error_text_, sizeof error_text_, nullptr);
    if (length == 0) {
        std::snprintf(error_text_, sizeof error_text_, "system error %lu", error_);
        return;
    }
    // The system's messages end in a full stop and a line end.
    DWORD end = length;
    while (end > 0 && (error_text_[end - 1] == '\r' || error_text_[end - 1] == '\n' || error_text_[end - 1] == '.' ||
                       error_text_[end - 1] == ' ')) {
        --end;
    }
    error_text_[end] = '\0';
}

}  // namespace kolrix
