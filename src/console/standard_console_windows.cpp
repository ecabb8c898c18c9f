#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#include "console/pty_name.h"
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
// handler's restore never lands between two of them, and once the handler
// holds it (`console_taken`), nothing changes the console again.
SRWLOCK operation_lock = SRWLOCK_INIT;
std::atomic<bool> console_taken{false};
std::atomic<bool> colors_changed{false};
// Both written once, before colors_changed is set.
WORD word_before_colors = 0;
DWORD guarded_handle = STD_OUTPUT_HANDLE;

// On the terminal of Git Bash, MSYS2 or Cygwin the colors are escape
// sequences inside the run's one write to the pipe. Whether those terminals
// run a console control handler at all when they end a program is up to
// them; one that runs finds the run in one of these states.
enum class PtyRun : int {
    none,     // no colored run is out, or all of it is, its own restore too
    writing,  // the run's write is in progress
    cut,      // the write stopped with bytes left: colors may be showing
};
std::atomic<PtyRun> pty_run{PtyRun::none};
// Set by the handler before anything else: the process is ending. Nothing is
// written to the pipe once it is set, and a run that finds it set waits for
// the handler to end the process.
std::atomic<bool> ending{false};
// Both written before pty_run first leaves `none`: the pipe, and the thread
// that writes to it, whose write the handler may cancel.
HANDLE pty_handle = nullptr;
HANDLE pty_writer = nullptr;

// How long the handler waits for an operation in progress (a console paused
// by a selection holds its write, a terminal may stop reading): then it
// restores anyway.
constexpr int lock_wait_tries = 100;
constexpr DWORD lock_wait_step_ms = 10;

void wait_while_writing() {
    for (int tries = 0; tries < lock_wait_tries && pty_run == PtyRun::writing; ++tries) {
        Sleep(lock_wait_step_ms);
    }
}

DWORD WINAPI write_restore_sequence(void*) {
    DWORD written = 0;
    WriteFile(pty_handle, AnsiConsole::restore_sequence, sizeof AnsiConsole::restore_sequence - 1, &written, nullptr);
    return 0;
}

// Gives the terminal its own colors back after a run cut short. The write in
// progress gets about a second to end, then is cancelled, so that the
// restore does not queue behind it. The restore gets about a second too, on
// a thread of its own, which the process's end takes along if the pipe never
// takes it. A run cut inside an escape sequence does no harm: a terminal
// drops an unfinished sequence when the next one starts with ESC.
void restore_pty() {
    wait_while_writing();
    if (pty_run == PtyRun::writing && pty_writer != nullptr) {
        CancelSynchronousIo(pty_writer);
        wait_while_writing();
    }
    if (pty_run == PtyRun::none) {
        return;
    }
    const HANDLE writer = CreateThread(nullptr, 0, write_restore_sequence, nullptr, 0, nullptr);
    if (writer != nullptr) {
        WaitForSingleObject(writer, lock_wait_tries * lock_wait_step_ms);
        CloseHandle(writer);
    }
}

BOOL WINAPI restore_then_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // The end is marked before the handler reads whether a pty run is under
    // way, and a run marks itself writing before it reads whether the end has
    // come (StandardConsole::flush, then write_all), all four sequentially
    // consistent. In their one order, whichever mark comes first is seen by
    // the other side's read: either the handler finds the run under way and
    // takes the pty's branch, or the run finds the end marked and writes
    // nothing. Were the end marked after that read, the handler could find no
    // run just before the run starts its write, take the console's branch and
    // let the process end in the middle of that write, its colors on. No test
    // can show such a window closed: this order is what closes it.
    ending = true;
    if (pty_run != PtyRun::none) {
        restore_pty();
        return FALSE;
    }
    // On the console the run must not see the end before the handler holds
    // the lock: an operation refused then would let the run finish, and the
    // process end, before the restore.
    for (int tries = 0; tries < lock_wait_tries && TryAcquireSRWLockExclusive(&operation_lock) == 0; ++tries) {
        Sleep(lock_wait_step_ms);
    }
    console_taken = true;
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
    bool open() const { return !console_taken; }
};

// Held by a library call for all of its console operations: stdout and
// stderr usually share one console, whose attribute word is one state.
SRWLOCK call_lock = SRWLOCK_INIT;

// Text goes to the console in pieces of at most this many UTF-8 bytes, which
// become at most as many UTF-16 characters: small enough for every version
// of the console, and for a buffer on the stack.
constexpr std::size_t console_piece = 8 * 1024;

// Room for a pty's name, which is about 50 characters, `-nat` included: a
// longer name is no pty.
constexpr std::size_t name_room = 128;

// The most that one WriteFile is asked to take.
constexpr std::size_t largest_write = std::size_t{1} << 30;

// Writes what `next` and `left` hold, in one WriteFile unless the output
// takes a part (a pipe may), and moves both past what went out. Returns 0,
// or the system's error code. It stops once the process is ending.
unsigned long write_all(HANDLE handle, const char*& next, std::size_t& left) {
    while (left > 0) {
        if (ending) {
            return ERROR_OPERATION_ABORTED;
        }
        DWORD written = 0;
        if (WriteFile(handle, next, static_cast<DWORD>(std::min(left, largest_write)), &written, nullptr) == 0 ||
            written == 0) {
            const DWORD error = GetLastError();
            return error != 0 ? error : ERROR_WRITE_FAULT;
        }
        next += written;
        left -= written;
    }
    return 0;
}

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

bool is_msys_terminal(StandardStream stream) {
    // Those terminals hand a native program the ends of a named pipe; the
    // name, without the pipe file system's own prefix, tells theirs apart.
    const HANDLE handle = standard_handle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) {
        return false;
    }
    struct {
        FILE_NAME_INFO info;
        WCHAR more[name_room];
    } name{};
    if (GetFileInformationByHandleEx(handle, FileNameInfo, &name, sizeof name) == 0) {
        return false;
    }
    // A name that does not fit is refused whole, never read in part: its
    // first characters could pass for a pty's name, or a cut `-nat` leave
    // the plain form.
    const std::size_t length = name.info.FileNameLength / sizeof(WCHAR);
    if (length > name_room) {
        return false;
    }
    return is_msys_pty_name(std::wstring_view(name.info.FileName, length));
}

bool StandardConsole::read_attributes(Attributes& word) {
    if (msys_terminal_) {
        return AnsiConsole::read_attributes(word);
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(standard_handle(stream_), &info) == 0) {
        return false;
    }
    word = info.wAttributes;
    return true;
}

bool StandardConsole::apply_attributes(Attributes word, Change change) {
    if (msys_terminal_) {
        return AnsiConsole::apply_attributes(word, change);
    }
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
    if (msys_terminal_) {
        return AnsiConsole::write(bytes, size);
    }
    const HANDLE handle = standard_handle(stream_);
    if (!is_console(handle)) {
        // Kept unchanged, and written at the end.
        return AnsiConsole::write(bytes, size);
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
    // takes a line feed alone, and the terminals of Git Bash, MSYS2 and
    // Cygwin, like those of Linux, want one.
    if (msys_terminal_) {
        return "\n";
    }
    return is_console(standard_handle(stream_)) ? "\n" : "\r\n";
}

bool StandardConsole::flush() {
    const HANDLE handle = standard_handle(stream_);
    const bool guarded = msys_terminal_ && restore_on_interrupt_ && colored();
    if (guarded) {
        pty_handle = handle;
        if (pty_writer == nullptr) {
            pty_writer = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
        }
        // Marked before write_all reads `ending`: see restore_then_end.
        pty_run = PtyRun::writing;
        SetConsoleCtrlHandler(restore_then_end, TRUE);
    }
    const char* next = output_.data();
    std::size_t left = output_.size();
    if (error_ == 0 && output_.failed()) {
        // Part of the text is missing: say so rather than print the rest.
        error_ = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (error_ == 0) {
        error_ = write_all(handle, next, left);
    }
    if (guarded) {
        pty_run = left == 0 ? PtyRun::none : PtyRun::cut;
        // Once the handler has run, the run waits until the process ends, so
        // that it cannot end first and take the handler's restore along. By
        // the same order as before the write, a handler that found the run
        // writing has marked the end before this reads it.
        while (ending) {
            Sleep(INFINITE);
        }
    }
    clear_output();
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
