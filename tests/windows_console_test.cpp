// Runs kolrix.exe on a real console and reads the console's attribute word
// before and after, which neither the recording console nor a terminal's
// rendering can show:
// - a word with flags in bits 8-15 (reverse video, underline, grid lines) is
//   the word found after a colored run;
// - Ctrl+C in the middle of a colored run puts that word back too, also
//   after a second color change;
// - text of more than one 8 kB piece between two codes, with a character
//   across the pieces' boundary, shows whole, under code page 437.
//
//   windows_console_test KOLRIX_EXE
//
// It needs a console (on Wine: a terminal), prints one line per check and
// exits with 1 when one fails.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool holds, const char* what, WORD expected, WORD got) {
    std::printf("%s: %s (expected 0x%04X, got 0x%04X)\n", holds ? "ok" : "FAILED", what, expected, got);
    if (!holds) {
        ++failures;
    }
}

WORD attributes(HANDLE console) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return GetConsoleScreenBufferInfo(console, &info) != 0 ? info.wAttributes : 0xFFFF;
}

std::wstring widen(const char* text) {
    std::wstring wide;
    for (; *text != '\0'; ++text) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    }
    return wide;
}

// Starts kolrix with `words`, its standard output on the console.
PROCESS_INFORMATION start(const std::wstring& program, HANDLE console, const std::wstring& words) {
    std::wstring command_line = L"\"" + program + L"\" " + words;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = console;
    startup.hStdError = console;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process) == 0) {
        std::printf("FAILED: cannot start %ls (error %lu)\n", program.c_str(), GetLastError());
        ++failures;
    }
    return process;
}

void finish(PROCESS_INFORMATION& process) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Whether `text` is among the last lines of the console.
bool on_screen(HANDLE console, const std::wstring& text) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    const SHORT width = info.dwSize.X;
    const SHORT first = info.dwCursorPosition.Y > 5 ? static_cast<SHORT>(info.dwCursorPosition.Y - 5) : 0;
    const DWORD count = static_cast<DWORD>(width) * static_cast<DWORD>(info.dwCursorPosition.Y - first + 1);
    std::wstring screen(count, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, screen.data(), count, COORD{0, first}, &read);
    return screen.find(text) != std::wstring::npos;
}

// The last `rows` rows of the console, up to the cursor's.
std::wstring last_rows(HANDLE console, SHORT rows) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console, &info);
    const SHORT first = info.dwCursorPosition.Y >= rows ? static_cast<SHORT>(info.dwCursorPosition.Y - rows + 1) : 0;
    const DWORD count = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwCursorPosition.Y - first + 1);
    std::wstring screen(count, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, screen.data(), count, COORD{0, first}, &read);
    screen.resize(read);
    return screen;
}

// Starts runs of `words` on a console set to `flagged` and interrupts each
// with Ctrl+C once `ready` holds for the console's word, until one is cut in
// its middle (its last word never shows), at most five times; each must
// leave `flagged`.
template <typename Ready>
void interrupt_runs(const std::wstring& program, HANDLE console, WORD flagged, const std::wstring& words, Ready ready,
                    const char* what) {
    bool interrupted = false;
    for (int attempt = 1; attempt <= 5 && !interrupted; ++attempt) {
        const std::wstring last_word = L"END-" + std::to_wstring(attempt);
        SetConsoleTextAttribute(console, flagged);
        PROCESS_INFORMATION run = start(program, console, words + last_word);
        // Hold the run once its colors are where the case wants them.
        for (int polls = 0; !ready(attributes(console)) && polls < 1000000; ++polls) {
        }
        SuspendThread(run.hThread);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(300);
        ResumeThread(run.hThread);
        finish(run);
        const WORD after = attributes(console);
        interrupted = !on_screen(console, last_word);
        check(after == flagged, interrupted ? what : "a run that Ctrl+C reached too late ends with the word it found",
              flagged, after);
        SetConsoleTextAttribute(console, 0x07);
        WriteConsoleW(console, L"\n", 1, nullptr, nullptr);
    }
    if (!interrupted) {
        std::printf("FAILED: Ctrl+C never reached a run in its middle: %s\n", what);
        ++failures;
    }
}

BOOL WINAPI keep_running(DWORD) {
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: windows_console_test KOLRIX_EXE\n");
        return 2;
    }
    const std::wstring program = widen(argv[1]);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherited, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        std::printf("FAILED: no console (error %lu)\n", GetLastError());
        return 1;
    }
    // Underline, reverse video and a grid line on yellow over blue.
    const WORD flagged = COMMON_LVB_UNDERSCORE | COMMON_LVB_REVERSE_VIDEO | COMMON_LVB_GRID_HORIZONTAL | 0x1E;

    SetConsoleTextAttribute(console, flagged);
    PROCESS_INFORMATION run = start(program, console, L"[lred]x [bluebg]y [blink][green]z [-]w [e]v");
    finish(run);
    check(attributes(console) == flagged, "a colored run leaves the word it found, bits 8-15 included", flagged,
          attributes(console));

    // Ctrl+C reaches every process on the console; this one goes on.
    SetConsoleCtrlHandler(keep_running, TRUE);
    std::wstring words;
    for (int i = 0; i < 1300; ++i) {
        words += L"[lred]abc[bluebg]def[-] ";
    }
    interrupt_runs(
        program, console, flagged, words, [&](WORD now) { return now != flagged; },
        "Ctrl+C in the middle of a colored run puts the word back");

    // After a second change, Ctrl+C must still put back the word from before
    // the first one, not the one between them. The light green is set again
    // and again, each time a console call, so that the run stays long in it.
    std::wstring after_second = L"[lred]abc[lgreen]";
    for (int i = 0; i < 3000; ++i) {
        after_second += L"d[lgreen]";
    }
    const WORD second_change = 0x1A;  // light green on the flagged word's blue
    interrupt_runs(
        program, console, flagged, after_second, [&](WORD now) { return now == second_change; },
        "Ctrl+C after a second color change puts back the word from before the first");

    // "x" and 4,100 times U+00E9: the UTF-8 text crosses the 8,192-byte
    // piece boundary in the middle of a character. The console's code page
    // is one that has no UTF-8 (437): the text is UTF-8 whatever it is.
    SetConsoleTextAttribute(console, 0x07);
    const UINT code_page = GetConsoleOutputCP();
    const bool code_page_set = SetConsoleOutputCP(437) != 0 && GetConsoleOutputCP() == 437;
    run = start(program, console, L"[lred]x" + std::wstring(4100, L'\u00e9') + L"[-]END");
    finish(run);
    SetConsoleOutputCP(code_page);
    const std::wstring tail = last_rows(console, 12);
    const std::size_t accents = static_cast<std::size_t>(std::count(tail.begin(), tail.end(), L'\u00e9'));
    const bool whole = code_page_set && tail.find(L'\uFFFD') == std::wstring::npos &&
                       tail.find(L'?') == std::wstring::npos && accents > 500 &&
                       tail.find(L"END") != std::wstring::npos;
    std::printf(
        "%s: a character across the 8 kB piece boundary shows whole under code page 437 (%zu of them on the "
        "last rows)\n",
        whole ? "ok" : "FAILED", accents);
    if (!whole) {
        ++failures;
    }
    // The last line, which the test's runner looks for: a crash on the way
    // never prints it.
    std::printf("console checks done\n");
    return failures == 0 ? 0 : 1;
}
