// kolrix.exe with its standard output on named pipes that carry the names of
// the terminals of Git Bash, MSYS2 and Cygwin, and on other pipes and files.
//
//   msys_pty_test KOLRIX_EXE LIBRARY_PTY_PROBE_EXE [GoogleTest options]
//
// On such a pty kolrix must write what it writes to a terminal on Linux: the
// bytes that AnsiConsole gives for the same words with a line feed, as one
// write. Everywhere else it writes the plain text with CR LF. The pipes are
// in message mode, so that each WriteFile of kolrix arrives as one message
// and the writes can be counted. The library's calls get the same treatment
// through library_pty_probe.exe, a program that uses libkolrix as any other
// would. Exits with 77 (skipped) when the system does not report the names of
// named pipes.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "console/ansi_console.h"
#include "console/standard_console.h"
#include "front/echo.h"

namespace kolrix::detail {
namespace {

std::wstring kolrix_program;
std::wstring probe_program;

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// One argument as the C runtime splits the command line again.
std::wstring as_argument(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring command_line(const std::vector<std::string>& words) {
    std::wstring line = as_argument(kolrix_program);
    for (const std::string& word : words) {
        line += L" " + as_argument(widen(word));
    }
    return line;
}

// What kolrix writes for `words` through the terminal emulation that Linux
// uses, and its plain text with `line_end`.
std::string emulated(const std::vector<std::string>& words, bool terminal, const char* line_end) {
    std::vector<const char*> argv{"kolrix"};
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    AnsiConsole console(terminal);
    echo_arguments(console, static_cast<int>(argv.size()), argv.data(), line_end);
    return std::string(console.output());
}

std::string terminal_bytes(const std::vector<std::string>& words) {
    return emulated(words, true, "\n");
}

std::string plain_bytes(const std::vector<std::string>& words) {
    return emulated(words, false, "\r\n");
}

// What arrived from one run of kolrix.
struct Arrived {
    std::string bytes;
    int writes = 0;  // messages: WriteFile calls; -1 on a byte pipe
    DWORD exit_code = 1;
};

struct Pipe {
    HANDLE reader = INVALID_HANDLE_VALUE;
    HANDLE writer = INVALID_HANDLE_VALUE;  // inheritable
};

SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

// A named pipe `\\.\pipe\NAME` in message mode that holds `buffer` bytes,
// its client end to write to.
Pipe named_pipe(const std::wstring& name, DWORD buffer = 64 * 1024) {
    const std::wstring path = L"\\\\.\\pipe\\" + name;
    Pipe pipe;
    pipe.reader = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_INBOUND,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   1, 0, buffer, 0, nullptr);
    if (pipe.reader != INVALID_HANDLE_VALUE) {
        pipe.writer = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
    }
    return pipe;
}

Pipe anonymous_pipe() {
    Pipe pipe;
    if (CreatePipe(&pipe.reader, &pipe.writer, &inheritable, 0) != 0) {
        SetHandleInformation(pipe.reader, HANDLE_FLAG_INHERIT, 0);
    }
    return pipe;
}

// Starts `program` with the command line `line` and the given standard
// output and error; false when it cannot be started.
bool start_program(const std::wstring& program, std::wstring line, HANDLE output, HANDLE error,
                   PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = error;
    return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process) != 0;
}

// Starts kolrix with `words` and `output` as its standard output.
bool start(const std::vector<std::string>& words, HANDLE output, PROCESS_INFORMATION& process) {
    return start_program(kolrix_program, command_line(words), output, GetStdHandle(STD_ERROR_HANDLE), process);
}

DWORD finish(PROCESS_INFORMATION& process) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Reads everything from `reader` until the pipe's last writer is gone, then
// closes it; returns the number of whole messages read.
int read_all(HANDLE reader, std::string& bytes) {
    int messages = 0;
    std::vector<char> buffer(128 * 1024);
    for (;;) {
        DWORD got = 0;
        if (ReadFile(reader, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != 0) {
            bytes.append(buffer.data(), got);
            ++messages;
        } else if (GetLastError() == ERROR_MORE_DATA) {
            bytes.append(buffer.data(), got);
        } else {
            break;  // ERROR_BROKEN_PIPE: the writer has ended
        }
    }
    CloseHandle(reader);
    return messages;
}

// Runs kolrix on `pipe` and reads everything until it has ended and the
// pipe's last writer is gone; `messages` tells whether to count them.
Arrived run_on(Pipe pipe, const std::vector<std::string>& words, bool messages) {
    Arrived arrived;
    PROCESS_INFORMATION process{};
    const bool started = start(words, pipe.writer, process);
    CloseHandle(pipe.writer);
    if (!started) {
        ADD_FAILURE() << "cannot start kolrix (error " << GetLastError() << ")";
        CloseHandle(pipe.reader);
        return arrived;
    }
    const int writes = read_all(pipe.reader, arrived.bytes);
    arrived.writes = messages ? writes : -1;
    arrived.exit_code = finish(process);
    return arrived;
}

Arrived run_on_named_pipe(const std::wstring& name, const std::vector<std::string>& words) {
    const Pipe pipe = named_pipe(name);
    if (pipe.writer == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot make the pipe (error " << GetLastError() << ")";
        return {};
    }
    return run_on(pipe, words, true);
}

// A 16-digit key of its own for each pipe, so that no two runs share a name.
std::wstring key() {
    static unsigned counter = 0;
    wchar_t digits[17];
    std::swprintf(digits, 17, L"%08lx%08x", GetCurrentProcessId(), ++counter);
    return digits;
}

// The bytes in C notation, for a readable failure.
std::string shown(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        }
    }
    return out;
}

struct WordsCase {
    const char* what;
    std::vector<std::string> words;
    // What the Linux build wrote on a terminal (a pty in raw mode) for these
    // words; nullptr where the emulation alone tells it.
    const char* linux_bytes;
};

std::vector<WordsCase> words_cases() {
    // About 30 kB of words with codes and Unicode in them, from a command
    // line near the 32,767 UTF-16 characters that it can hold.
    std::vector<std::string> long_words;
    for (int i = 0; i < 1850; ++i) {
        long_words.push_back(i % 2 == 0 ? "[lred]abc[-]\xe6\x97\xa5\xe6\x9c\xac" : "[bluebg]ghi");
    }
    return {
        {"a code and [-]", {"[lred]error:", "[-]x"}, "\x1b[91merror: \x1b[39mx\n"},
        {"backgrounds, both channels back at once",
         {"[bluebg]sky", "[yellow]sun", "[-]x"},
         "\x1b[44msky \x1b[93msun \x1b[39;49mx\n"},
        {"codes inside a word", {"[lred]a[bluebg]b[-]c"}, "\x1b[91ma\x1b[44mb\x1b[39;49mc\n"},
        {"blink, restored at the end", {"[blink][green]go"}, "\x1b[32;100mgo\x1b[39;49m\n"},
        {"unknown codes as typed", {"[nope]a", "[e]v", "[RED]"}, "[nope]a \x1b[31mv [RED]\x1b[39m\n"},
        {"Unicode as UTF-8",
         {"[lgreen]gr\xc3\xbcn", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x99\x82"},
         "\x1b[92mgr\xc3\xbcn \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82\x1b[39m\n"},
        {"a leading > and no line end", {">[lred]no line end"}, "\x1b[91mno line end\x1b[39m"},
        {"no codes at all", {"just", "words"}, "just words\n"},
        {"no words", {}, "\n"},
        {"quotes and backslashes", {"[lred]a\"b", "c\\d\\"}, "\x1b[91ma\"b c\\d\\\x1b[39m\n"},
        {"no line end under a background",
         {"[yellowbg]a\nb", "[redbg]c", "[h"},
         "\x1b[103ma\x1b[49m\n\x1b[103mb \x1b[41mc [h\x1b[49m\n"},
        {"about 30 kB", long_words, nullptr},
    };
}

struct PtyForm {
    const char* what;
    std::wstring prefix;
    std::wstring pty;  // "-pty<N>-"
    const wchar_t* direction;
};

const PtyForm pty_forms[] = {
    {"msys, to the master", L"msys-", L"-pty0-", L"to-master"},
    {"cygwin, to the master", L"cygwin-", L"-pty12-", L"to-master"},
    {"msys, from the master", L"msys-", L"-pty3-", L"from-master"},
    // What Cygwin 3.2 and later give a native program.
    {"msys, a native program's, to the master", L"msys-", L"-pty0-", L"to-master-nat"},
    {"msys, a native program's, from the master", L"msys-", L"-pty5-", L"from-master-nat"},
    {"cygwin, a native program's, to the master", L"cygwin-", L"-pty12-", L"to-master-nat"},
    {"cygwin, a native program's, from the master", L"cygwin-", L"-pty2-", L"from-master-nat"},
};

TEST(MsysPty, GetsWhatALinuxTerminalGetsInOneWrite) {
    const std::vector<WordsCase> cases = words_cases();
    for (const PtyForm& form : pty_forms) {
        for (const WordsCase& test : cases) {
            SCOPED_TRACE(std::string(form.what) + ": " + test.what);
            ASSERT_LT(command_line(test.words).size(), 32767u);
            const std::string expected = terminal_bytes(test.words);
            if (test.linux_bytes != nullptr) {
                // The emulation here is the one that gave the Linux bytes.
                ASSERT_EQ(shown(expected), shown(test.linux_bytes));
            }
            const Arrived arrived = run_on_named_pipe(form.prefix + key() + form.pty + form.direction, test.words);
            EXPECT_EQ(shown(arrived.bytes), shown(expected));
            EXPECT_EQ(arrived.writes, 1);
            EXPECT_EQ(arrived.exit_code, 0u);
        }
    }
}

TEST(MsysPty, TheLongTextIsColoredWhole) {
    // The 30 kB run is one message that holds its last word and the final
    // restore: nothing was cut at a buffer's size.
    const std::vector<WordsCase> cases = words_cases();
    const WordsCase& long_case = cases.back();
    ASSERT_GT(command_line(long_case.words).size(), 28000u);
    const Arrived arrived = run_on_named_pipe(L"msys-" + key() + L"-pty1-to-master", long_case.words);
    EXPECT_GT(arrived.bytes.size(), 29000u);
    EXPECT_EQ(arrived.writes, 1);
    const std::string end = "ghi\x1b[49m\n";
    ASSERT_GE(arrived.bytes.size(), end.size());
    EXPECT_EQ(shown(arrived.bytes.substr(arrived.bytes.size() - end.size())), shown(end));
}

// Names of pipes that are no pty of those terminals.
const wchar_t* const plain_pipe_names[] = {
    L"msys-%ls-1234-pipe-0x1",                    // MSYS's pipe between two programs
    L"msys-%ls-1234-pipe-nt-0x5",                 // the same, in newer versions
    L"cygwin-%ls-5678-pipe-nt-0x2",               // Cygwin's
    L"msys-%ls-pty0-to-master-x",                 // an extra suffix
    L"msys-%ls-pty0-to-master-natx",              // a character after -nat
    L"msys-%ls-pty0-to-master-nat-nat",           // -nat twice
    L"msys-%ls-pty0-to-master-NAT",               // -nat in capitals
    L"cygwin-%ls-pty0-from-master-na",            // -nat cut short
    L"msys-%ls-pty0-TO-MASTER",                   // the direction in capitals
    L"msys-%ls-pty-to-master",                    // no pty number
    L"msys-%ls0-pty0-to-master",                  // 17 hex digits
    L"msys-%.15ls-pty0-to-master",                // 15 hex digits
    L"msys-%.15lsg-pty0-to-master",               // a digit that is not hex
    L"kolrix-%ls-pty0-to-master",                 // another prefix
    L"build-pty0-to-master-%ls",                  // a name that merely contains "pty"
    L"%ls-msys-0123456789abcdef-pty0-to-master",  // the form, not at the start
};

std::wstring plain_pipe_name(const wchar_t* pattern) {
    wchar_t name[128];
    std::swprintf(name, 128, pattern, key().c_str());
    return name;
}

const std::vector<std::string> colored_words = {"[lred]error:", "[-]x", "[bluebg]y\xc3\xbc"};

TEST(MsysPty, OtherPipesGetThePlainTextWithCrLf) {
    const std::string expected = plain_bytes(colored_words);
    ASSERT_EQ(shown(expected), shown("error: x y\xc3\xbc\r\n"));
    for (const wchar_t* pattern : plain_pipe_names) {
        const std::wstring name = plain_pipe_name(pattern);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const Arrived arrived = run_on_named_pipe(name, colored_words);
        EXPECT_EQ(shown(arrived.bytes), shown(expected));
        EXPECT_EQ(arrived.writes, 1);
        EXPECT_EQ(arrived.exit_code, 0u);
    }
    SCOPED_TRACE("an anonymous pipe");
    const Pipe pipe = anonymous_pipe();
    ASSERT_NE(pipe.writer, INVALID_HANDLE_VALUE);
    const Arrived arrived = run_on(pipe, colored_words, false);
    EXPECT_EQ(shown(arrived.bytes), shown(expected));
    EXPECT_EQ(arrived.exit_code, 0u);
}

TEST(MsysPty, AFileGetsThePlainTextWithCrLf) {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameW(folder, L"kol", 0, path), 0u);
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(start(colored_words, file, process));
    CloseHandle(file);
    EXPECT_EQ(finish(process), 0u);
    std::string bytes;
    if (FILE* in = _wfopen(path, L"rb")) {
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            bytes.append(buffer, got);
        }
        std::fclose(in);
    }
    DeleteFileW(path);
    EXPECT_EQ(shown(bytes), shown(plain_bytes(colored_words)));
}

// What library_pty_probe prints, call by call: to stderr or stdout, the
// bytes that the Linux build of the same program wrote on a pty in raw mode,
// and its plain text.
struct ProbeLine {
    bool error;
    const char* linux_bytes;
    const char* plain;
};

const ProbeLine probe_lines[] = {
    {false, "printf first\n", "printf first\n"},
    {false, "\x1b[91merror:\x1b[39m \x1b[44man argument's color\x1b[49m\n", "error: an argument's color\n"},
    {true, "\x1b[93mwarning:\x1b[39m 2 of 3\n", "warning: 2 of 3\n"},
    {false, "\x1b[92mfile:\x1b[39m [s] season 2.mkv\n", "file: [s] season 2.mkv\n"},
    {false, "\x1b[31m100%\x1b[39m done, [1/3] kept\n", "100% done, [1/3] kept\n"},
    {true, "\x1b[44m\x1b[97mno line end\x1b[39;49m", "no line end"},
    {false, "\x1b[44ma\x1b[49m\n\x1b[44mb\x1b[49m\n", "a\nb\n"},
};

// The C stream's text mode writes each line feed as CR LF, as for printf.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// The probe's lines for stdout, stderr or both, in the order it prints them.
std::string probe_text(bool output, bool error, bool terminal) {
    std::string text;
    for (const ProbeLine& line : probe_lines) {
        if (line.error ? error : output) {
            text += terminal ? line.linux_bytes : line.plain;
        }
    }
    return with_crlf(text);
}

struct ProbeRun {
    const char* what;
    std::wstring output;  // the name of stdout's pipe; empty for an anonymous pipe
    std::wstring error;   // the same for stderr, when it has a pipe of its own
    bool shared;          // stderr on stdout's pipe, as on a real terminal
    bool output_terminal;
    bool error_terminal;
};

Pipe pipe_for(const std::wstring& name) {
    return name.empty() ? anonymous_pipe() : named_pipe(name);
}

// On one pipe, the order of stdout and stderr is the test's too: it holds
// only because every call that colors flushes its stream before returning.
// Where stdout's text may wait in its buffer, each stream has its own pipe,
// read by a thread of its own so that neither writer can block.
TEST(MsysPty, TheLibraryColorsOnThePtyAlone) {
    const ProbeRun runs[] = {
        {"msys: stdout and stderr on one pty", L"msys-" + key() + L"-pty0-to-master", L"", true, true, true},
        {"cygwin: stderr on a pty of its own", L"cygwin-" + key() + L"-pty4-to-master",
         L"cygwin-" + key() + L"-pty4-to-master", false, true, true},
        {"stdout on a pty, stderr on an anonymous pipe", L"msys-" + key() + L"-pty1-from-master", L"", false, true,
         false},
        {"msys, a native program's: stdout and stderr on one pty", L"msys-" + key() + L"-pty0-to-master-nat", L"", true,
         true, true},
        {"cygwin, a native program's: stderr on a pty of its own", L"cygwin-" + key() + L"-pty4-to-master-nat",
         L"cygwin-" + key() + L"-pty4-from-master-nat", false, true, true},
        {"stdout on a native program's pty, stderr on an anonymous pipe", L"msys-" + key() + L"-pty1-to-master-nat",
         L"", false, true, false},
        {"anonymous pipes", L"", L"", false, false, false},
        {"names that are no pty", plain_pipe_name(L"msys-%.15ls-pty0-to-master"),
         plain_pipe_name(L"msys-%ls-1234-pipe-nt-0x5"), false, false, false},
        {"near misses of a native program's pty", plain_pipe_name(L"msys-%ls-pty0-to-master-natx"),
         plain_pipe_name(L"cygwin-%ls-pty0-to-master-NAT"), false, false, false},
    };
    for (const ProbeRun& run : runs) {
        SCOPED_TRACE(run.what);
        const Pipe output = pipe_for(run.output);
        ASSERT_NE(output.writer, INVALID_HANDLE_VALUE);
        Pipe error;
        if (!run.shared) {
            error = pipe_for(run.error);
            ASSERT_NE(error.writer, INVALID_HANDLE_VALUE);
        }
        PROCESS_INFORMATION process{};
        const bool started = start_program(probe_program, as_argument(probe_program), output.writer,
                                           run.shared ? output.writer : error.writer, process);
        const DWORD start_error = started ? 0 : GetLastError();
        CloseHandle(output.writer);
        if (!run.shared) {
            CloseHandle(error.writer);
        }
        std::string error_bytes;
        std::thread error_reader;
        if (!run.shared) {
            error_reader = std::thread([&] { read_all(error.reader, error_bytes); });
        }
        std::string output_bytes;
        read_all(output.reader, output_bytes);
        if (error_reader.joinable()) {
            error_reader.join();
        }
        ASSERT_TRUE(started) << "cannot start the probe (error " << start_error << ")";
        EXPECT_EQ(finish(process), 0u);
        if (run.shared) {
            EXPECT_EQ(shown(output_bytes), shown(probe_text(true, true, true)));
        } else {
            EXPECT_EQ(shown(output_bytes), shown(probe_text(true, false, run.output_terminal)));
            EXPECT_EQ(shown(error_bytes), shown(probe_text(false, true, run.error_terminal)));
        }
    }
}

// Makes `handle` the standard output and error while it lives.
class StandardHandles {
public:
    explicit StandardHandles(HANDLE handle)
        : output_(GetStdHandle(STD_OUTPUT_HANDLE)), error_(GetStdHandle(STD_ERROR_HANDLE)) {
        SetStdHandle(STD_OUTPUT_HANDLE, handle);
        SetStdHandle(STD_ERROR_HANDLE, handle);
    }
    ~StandardHandles() {
        SetStdHandle(STD_OUTPUT_HANDLE, output_);
        SetStdHandle(STD_ERROR_HANDLE, error_);
    }
    StandardHandles(const StandardHandles&) = delete;
    StandardHandles& operator=(const StandardHandles&) = delete;

private:
    HANDLE output_;
    HANDLE error_;
};

// The question the library asks, on both ends of `pipe`, for standard output
// and standard error alike; no pipe is a console.
void expect_msys_terminal(const Pipe& pipe, bool terminal) {
    for (const HANDLE end : {pipe.writer, pipe.reader}) {
        const StandardHandles handles(end);
        EXPECT_EQ(is_msys_terminal(StandardStream::output), terminal);
        EXPECT_EQ(is_msys_terminal(StandardStream::error), terminal);
        EXPECT_FALSE(is_terminal(StandardStream::output));
    }
}

// The question on the pipes named in the tables above, on an anonymous pipe
// and on no handle at all.
TEST(MsysPty, IsMsysTerminalAsksTheStreamsPipe) {
    struct Case {
        std::wstring name;
        bool terminal;
    };
    std::vector<Case> cases;
    for (const PtyForm& form : pty_forms) {
        cases.push_back({form.prefix + key() + form.pty + form.direction, true});
    }
    for (const wchar_t* pattern : plain_pipe_names) {
        cases.push_back({plain_pipe_name(pattern), false});
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.name.begin(), test.name.end()));
        const Pipe pipe = named_pipe(test.name);
        ASSERT_NE(pipe.writer, INVALID_HANDLE_VALUE);
        expect_msys_terminal(pipe, test.terminal);
        CloseHandle(pipe.writer);
        CloseHandle(pipe.reader);
    }
    const Pipe pipe = anonymous_pipe();
    const HANDLE nothing = INVALID_HANDLE_VALUE;
    for (const HANDLE handle : {pipe.writer, nothing, static_cast<HANDLE>(nullptr)}) {
        const StandardHandles handles(handle);
        EXPECT_FALSE(is_msys_terminal(StandardStream::output));
    }
    CloseHandle(pipe.writer);
    CloseHandle(pipe.reader);
}

// Names longer than the room kept for a pty's name. The system then reports
// only a part of the name, or nothing: a name whose first 128 characters
// would pass for a pty's is still no pty, and nothing beyond the room is
// written or read.
TEST(MsysPty, IsMsysTerminalOnNamesLongerThanAPtys) {
    // `\msys-` and 16 hex digits, `-pty`, 92 digits, `-to-master`: 128
    // characters, as the system reports them with the leading backslash.
    const std::wstring pty_shaped = L"msys-" + key() + L"-pty" + std::wstring(92, L'7') + L"-to-master";
    ASSERT_EQ(pty_shaped.size() + 1, 128u);
    const std::wstring names[] = {
        pty_shaped + L"-and-more-after-the-room-" + key(),
        pty_shaped + std::wstring(100, L'x'),
        L"msys-" + key() + L"-pty" + std::wstring(200, L'1') + L"-to-master",
        L"kolrix-" + std::wstring(200, L'p') + L"-" + key(),
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const Pipe pipe = named_pipe(name);
        ASSERT_NE(pipe.writer, INVALID_HANDLE_VALUE);
        expect_msys_terminal(pipe, false);
        CloseHandle(pipe.writer);
        CloseHandle(pipe.reader);
    }
}

// A pty's name of `length` characters as the system reports it, with its
// leading backslash; its number takes up the room.
std::wstring pty_name_of_length(const wchar_t* prefix, const wchar_t* direction, std::size_t length) {
    const std::wstring head = prefix + key() + L"-pty";
    const std::wstring tail = std::wstring(L"-") + direction;
    return head + std::wstring(length - 1 - head.size() - tail.size(), L'7') + tail;
}

// The room kept for a pty's name is 128 characters. A longer name is refused
// whole, though the buffer's spare room would hold the first few beyond it:
// a pty's name of 129 to 131 characters (a long number), and one whose first
// 128 characters are a pty's name, stay plain, for the question the library
// asks and for kolrix.exe.
TEST(MsysPty, ANameLongerThanTheRoomIsRefusedNotCut) {
    struct Case {
        std::wstring name;
        bool pty;
    };
    constexpr std::size_t room = 128;
    std::vector<Case> cases;
    for (const std::size_t length : {room, room + 1, room + 2, room + 3}) {
        const bool fits = length <= room;
        cases.push_back({pty_name_of_length(L"msys-", L"to-master", length), fits});
        cases.push_back({pty_name_of_length(L"msys-", L"to-master-nat", length), fits});
        cases.push_back({pty_name_of_length(L"cygwin-", L"from-master-nat", length), fits});
        if (!fits) {
            cases.push_back(
                {pty_name_of_length(L"msys-", L"to-master", room) + std::wstring(length - room, L'x'), false});
        }
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.name.size() + 1) +
                     " characters: " + std::string(test.name.begin(), test.name.end()));
        const Pipe pipe = named_pipe(test.name);
        ASSERT_NE(pipe.writer, INVALID_HANDLE_VALUE);
        expect_msys_terminal(pipe, test.pty);
        const Arrived arrived = run_on(pipe, colored_words, true);
        EXPECT_EQ(shown(arrived.bytes), shown(test.pty ? terminal_bytes(colored_words) : plain_bytes(colored_words)));
        EXPECT_EQ(arrived.exit_code, 0u);
    }
}

BOOL WINAPI keep_running(DWORD) {
    return TRUE;
}

// Ctrl+C reaches every process on a console, this one too, which goes on. A
// run without a console that has a window (as under ctest on Wine, where
// Ctrl+C cannot be sent) gets one of its own; the standard output and error
// stay what they were.
bool console_for_ctrl_c() {
    SetConsoleCtrlHandler(keep_running, TRUE);
    if (GetConsoleWindow() != nullptr) {
        return true;
    }
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    const bool made = AllocConsole() != 0;
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, error);
    return made;
}

// Ctrl+C while a colored run's write waits for the terminal. The pipe holds
// 1 kB, the run is about 21 kB of colored words: its one write waits for the
// reader, who has taken a part of it, colors on, when Ctrl+C comes. The
// handler waits its second for the write, cancels it and writes the
// terminal's own colors; the reader resumes once the write is cut, within
// the second that the handler waits for that restore. What arrives must be
// the start of the run, cut before its last word, then ESC[39;49m.
TEST(MsysPty, CtrlCInTheMiddleOfTheWriteGivesTheColorsBack) {
    ASSERT_TRUE(console_for_ctrl_c()) << "no console to send Ctrl+C on (error " << GetLastError() << ")";
    std::vector<std::string> words(840, "[e]a[s]b[w]c[b]d");
    words.push_back("[e]END");
    const std::string run = terminal_bytes(words);
    ASSERT_GT(run.size(), 20000u);
    const std::string restore = "\x1b[39;49m";
    // The run sets foregrounds alone: only the handler writes this.
    ASSERT_EQ(run.find(restore), std::string::npos);
    for (const std::wstring& name :
         {L"msys-" + key() + L"-pty0-to-master-nat", L"cygwin-" + key() + L"-pty3-to-master"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        const Pipe pipe = named_pipe(name, 1024);
        ASSERT_NE(pipe.writer, INVALID_HANDLE_VALUE);
        PROCESS_INFORMATION process{};
        const bool started = start(words, pipe.writer, process);
        CloseHandle(pipe.writer);
        if (!started) {
            CloseHandle(pipe.reader);
            FAIL() << "cannot start kolrix (error " << GetLastError() << ")";
        }
        std::string arrived(4096, '\0');
        DWORD got = 0;
        ReadFile(pipe.reader, arrived.data(), static_cast<DWORD>(arrived.size()), &got, nullptr);
        arrived.resize(got);
        DWORD waiting = 0;
        PeekNamedPipe(pipe.reader, nullptr, 0, nullptr, &waiting, nullptr);
        EXPECT_NE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0) << "error " << GetLastError();
        // Until the bytes waiting change, as the write is cut, or kolrix has
        // ended; a kolrix that never ends fails after half a minute.
        DWORD now = waiting;
        int polls = 0;
        while (now == waiting && WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT && ++polls < 3000) {
            PeekNamedPipe(pipe.reader, nullptr, 0, nullptr, &now, nullptr);
        }
        if (polls == 3000) {
            ADD_FAILURE() << "kolrix never ended after Ctrl+C";
            TerminateProcess(process.hProcess, 1);
        }
        read_all(pipe.reader, arrived);
        finish(process);
        ASSERT_GE(arrived.size(), restore.size());
        const std::string before_restore = arrived.substr(0, arrived.size() - restore.size());
        EXPECT_EQ(shown(arrived.substr(before_restore.size())), shown(restore));
        EXPECT_EQ(run.rfind(before_restore, 0), 0u) << "not the start of the run: " << shown(before_restore);
        EXPECT_EQ(arrived.find("END"), std::string::npos) << "Ctrl+C came after the write";
    }
}

// Whether this system reports a named pipe's name as Windows does; Wine
// versions that do not cannot show anything here.
bool pipe_names_reported() {
    const Pipe pipe = named_pipe(L"kolrix-name-check-" + key());
    if (pipe.writer == INVALID_HANDLE_VALUE) {
        return false;
    }
    struct {
        FILE_NAME_INFO info;
        WCHAR more[128];
    } name{};
    const bool reported =
        GetFileInformationByHandleEx(pipe.writer, FileNameInfo, &name, sizeof name) != 0 &&
        std::wstring(name.info.FileName, name.info.FileNameLength / sizeof(WCHAR)).rfind(L"\\kolrix-name-check-", 0) ==
            0;
    CloseHandle(pipe.writer);
    CloseHandle(pipe.reader);
    return reported;
}

}  // namespace
}  // namespace kolrix::detail

// A crash must fail the test: on Wine, an unhandled exception can start the
// debugger and end the process with status 0.
LONG WINAPI fail_on_crash(EXCEPTION_POINTERS* exception) {
    std::fprintf(stderr, "msys_pty_test: crashed (exception 0x%08lx)\n",
                 static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
    std::fflush(stderr);
    ExitProcess(3);
}

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(fail_on_crash);
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::printf("usage: msys_pty_test KOLRIX_EXE LIBRARY_PTY_PROBE_EXE [GoogleTest options]\n");
        return 2;
    }
    kolrix::detail::kolrix_program = kolrix::detail::widen(argv[1]);
    kolrix::detail::probe_program = kolrix::detail::widen(argv[2]);
    if (!kolrix::detail::pipe_names_reported()) {
        std::printf("SKIPPED: this system does not report the names of named pipes\n");
        return 77;
    }
    return RUN_ALL_TESTS();
}
