#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <atomic>
#include <string>

#include "console/standard_console_windows.h"
#include "console/utf8.h"

namespace kolrix::detail {
namespace {

DWORD handle_id(StandardStream stream) {
    return stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

// Every operation looks the handle up afresh, so it works on whatever the
// stream is at that moment.
HANDLE standard_handle(StandardStream stream) {
    return GetStdHandle(handle_id(stream));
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
// Each console operation of the run holds `operation_lock`, so the
// handler's restore never lands between two of them, and once it has run,
// nothing changes the console again.
SRWLOCK operation_lock = SRWLOCK_INIT;
std::atomic<bool> ending{false};
std::atomic<bool> colors_changed{false};
// Both written once, before colors_changed is set.
WORD word_before_colors = 0;
DWORD guarded_handle = STD_OUTPUT_HANDLE;

// How long the handler waits for an operation in progress (a console paused
// by a selection holds its write): then it restores anyway.
constexpr int lock_wait_tries = 100;
constexpr DWORD lock_wait_step_ms = 10;

BOOL WINAPI restore_then_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    for (int tries = 0; tries < lock_wait_tries && TryAcquireSRWLockExclusive(&operation_lock) == 0; ++tries) {
        Sleep(lock_wait_step_ms);
    }
    ending = true;
    if (colors_changed) {
        SetConsoleTextAttribute(GetStdHandle(guarded_handle), word_before_colors);
    }
    // The lock, if taken, is kept: the run waits until the process ends.
    return FALSE;
}

// Holds operation_lock for one console operation.
class OperationLock {
public:
    OperationLock() { AcquireSRWLockExclusive(&operation_lock); }
    ~OperationLock() { ReleaseSRWLockExclusive(&operation_lock); }
    OperationLock(const OperationLock&) = delete;
    OperationLock& operator=(const OperationLock&) = delete;

    // False once the process is ending: the console is the handler's.
    bool open() const { return !ending; }
};

// Held by a library call for all of its console operations: stdout and
// stderr usually share one console, whose attribute word is one state.
SRWLOCK call_lock = SRWLOCK_INIT;

// Text goes to the console in pieces of at most this many UTF-8 bytes, which
// become at most as many UTF-16 characters: small enough for every version
// of the console, and for a buffer on the stack.
constexpr std::size_t console_piece = 8 * 1024;

}  // namespace

ConsoleCallLock::ConsoleCallLock() {
    AcquireSRWLockExclusive(&call_lock);
}

ConsoleCallLock::~ConsoleCallLock() {
    ReleaseSRWLockExclusive(&call_lock);
}

bool is_terminal(StandardStream stream) {
    return is_console(standard_handle(stream));
}

bool StandardConsole::read_attributes(Attributes& word) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(standard_handle(stream_), &info) == 0) {
        return false;
    }
    word = info.wAttributes;
    return true;
}

bool StandardConsole::apply_attributes(Attributes word, Change) {
    const HANDLE console = standard_handle(stream_);
    const OperationLock lock;
    if (!lock.open()) {
        return false;
    }
    if (restore_on_interrupt_ && !colors_changed) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(console, &info) == 0) {
            return false;
        }
        word_before_colors = info.wAttributes;
        guarded_handle = handle_id(stream_);
        colors_changed = true;
        SetConsoleCtrlHandler(restore_then_end, TRUE);
    }
    return SetConsoleTextAttribute(console, word) != 0;
}

bool StandardConsole::write(const char* bytes, std::size_t size) {
    const HANDLE handle = standard_handle(stream_);
    if (!is_console(handle)) {
        redirected_.append(bytes, size);
        return true;
    }
    // The text is UTF-8; the console takes it as UTF-16, whatever its code
    // page. Each piece ends between characters, so none is split.
    wchar_t characters[console_piece];
    while (size > 0) {
        const std::size_t piece = utf8_piece(bytes, size, console_piece);
        const int count = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(piece), characters,
                                              static_cast<int>(console_piece));
        const OperationLock lock;
        if (!lock.open() || WriteConsoleW(handle, characters, static_cast<DWORD>(count), nullptr, nullptr) == 0) {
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

const char* StandardConsole::line_end() const {
    // Windows tools end the lines of files and pipes with CR LF; the console
    // takes a line feed alone.
    return is_console(standard_handle(stream_)) ? "\n" : "\r\n";
}

bool StandardConsole::flush() {
    const HANDLE handle = standard_handle(stream_);
    const char* next = redirected_.data();
    std::size_t left = redirected_.size();
    while (left > 0 && error_ == 0) {
        // What is held here is the program's redirected text, bounded by its
        // command line far below what one WriteFile takes (the library sends
        // files and pipes through the C stream). A pipe may take it in part.
        DWORD written = 0;
        if (WriteFile(handle, next, static_cast<DWORD>(left), &written, nullptr) == 0 || written == 0) {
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
    return error_ == 0;
}

void StandardConsole::report_error(const char* prefix) const {
    // The system's text comes as UTF-16, in the user's language. A console
    // takes it as such; a file or pipe gets UTF-8, like the rest of the output.
    std::wstring line;
    for (const char* in = prefix; *in != '\0'; ++in) {
        line += static_cast<wchar_t>(static_cast<unsigned char>(*in));
    }
    wchar_t reason[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error_, 0,
                                  reason, sizeof reason / sizeof reason[0], nullptr);
    // The system's messages end in a full stop and a line end.
    while (length > 0 && (reason[length - 1] == L'\r' || reason[length - 1] == L'\n' || reason[length - 1] == L'.' ||
                          reason[length - 1] == L' ')) {
        --length;
    }
    if (length > 0) {
        line.append(reason, length);
    } else {
        line += L"system error " + std::to_wstring(error_);
    }
    line += L"\r\n";

    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (is_console(error)) {
        WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), nullptr, nullptr);
        return;
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace kolrix::detail
