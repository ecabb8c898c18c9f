// Runs the built program with its standard output on a terminal, a file, a
// pipe, a full device or nothing at all, and checks the exact bytes.
//
// KOLRIX_WRAPPER, when set, is a command line (words split at spaces) that
// runs the program, such as valgrind with its options.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Output {
    terminal,
    file,
    given,  // Setting::writer, shared by parallel runs
    pipe,
    early_closing_pipe,  // the reader takes a few bytes, then closes its end
    full_device,
    closed,
};

struct Result {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// The words of KOLRIX_WRAPPER, then the program.
std::vector<std::string> command_line() {
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("KOLRIX_WRAPPER")) {
        std::istringstream split(wrapper);
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
    }
    words.push_back(KOLRIX_PROGRAM);
    return words;
}

bool wrapped() {
    return std::getenv("KOLRIX_WRAPPER") != nullptr;
}

std::string read_all(int fd) {
    std::string all;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            all.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return all;  // end of file, or EIO once a terminal's last user is gone
        }
    }
}

std::string read_file(std::FILE* file) {
    std::fflush(file);
    lseek(fileno(file), 0, SEEK_SET);
    return read_all(fileno(file));
}

// A terminal in raw mode, so that the bytes read are the bytes written.
void open_terminal(int& controller, int& user) {
    controller = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(grantpt(controller), 0);
    ASSERT_EQ(unlockpt(controller), 0);
    user = open(ptsname(controller), O_RDWR | O_NOCTTY);
    ASSERT_GE(user, 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(user, &mode), 0);
    cfmakeraw(&mode);
    ASSERT_EQ(tcsetattr(user, TCSANOW, &mode), 0);
}

// How the program is started, beyond its words and its output.
struct Setting {
    bool non_blocking = false;      // its output left O_NONBLOCK, as some parents do
    bool ignore_interrupt = false;  // SIGINT ignored, as for a job in the background
    bool block_alarm = false;       // SIGALRM blocked, as a parent's mask can leave it
    bool stop_terminal = false;     // the terminal's output stopped (tcflow TCOOFF, as Ctrl+S does)
    int writer = -1;                // for Output::given; stays open
};

// A started run of the program. `reader` is the other end of its pipe or
// terminal; finish() reads what is left and waits for the end.
struct Started {
    pid_t pid = -1;
    int reader = -1;
    Output output = Output::file;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;

    Result finish() {
        std::string read_out;
        if (output == Output::early_closing_pipe) {
            char few[16];
            while (read(reader, few, sizeof few) < 0 && errno == EINTR) {
            }
            close(reader);
            reader = -1;
        } else if (reader >= 0) {
            read_out = read_all(reader);
        }
        return wait_for_end(std::move(read_out));
    }

    // Waits for the end without reading more; a run that has not ended after
    // `limit_seconds` is killed and reported.
    Result wait_for_end(std::string read_out = {}, int limit_seconds = 60) {
        Result result;
        result.out = std::move(read_out);
        int status = 0;
        for (int tenths = 0; waitpid(pid, &status, WNOHANG) == 0; ++tenths) {
            if (tenths == limit_seconds * 10) {
                ADD_FAILURE() << "the program did not end within " << limit_seconds << " s";
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(100000);
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        if (reader >= 0) {
            close(reader);
        }
        if (output == Output::file) {
            result.out = read_file(out);
        }
        result.err = read_file(err);
        if (out != nullptr) {
            std::fclose(out);
        }
        std::fclose(err);
        return result;
    }
};

Started start_kolrix(const std::vector<std::string>& words, Output output, const Setting& setting = {}) {
    Started run;
    run.output = output;
    run.err = std::tmpfile();
    int writer = -1;
    if (output == Output::terminal) {
        open_terminal(run.reader, writer);
        if (setting.stop_terminal) {
            tcflow(writer, TCOOFF);
        }
    } else if (output == Output::pipe || output == Output::early_closing_pipe) {
        int ends[2];
        if (pipe(ends) != 0) {
            ADD_FAILURE() << "pipe";
            return run;
        }
        run.reader = ends[0];
        writer = ends[1];
    } else if (output == Output::file) {
        run.out = std::tmpfile();
        writer = dup(fileno(run.out));
    } else if (output == Output::given) {
        writer = setting.writer;
    } else if (output == Output::full_device) {
        writer = open("/dev/full", O_WRONLY);
    }
    if (setting.non_blocking) {
        fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) | O_NONBLOCK);
    }

    const std::vector<std::string> command = command_line();
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    run.pid = fork();
    if (run.pid == 0) {
        dup2(fileno(run.err), STDERR_FILENO);
        if (writer >= 0) {
            dup2(writer, STDOUT_FILENO);
        } else {
            close(STDOUT_FILENO);
        }
        if (run.reader >= 0) {
            close(run.reader);
        }
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGINT, setting.ignore_interrupt ? SIG_IGN : SIG_DFL);
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        sigprocmask(setting.block_alarm ? SIG_BLOCK : SIG_UNBLOCK, &alarm_only, nullptr);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (writer >= 0 && output != Output::given) {
        close(writer);
    }
    return run;
}

Result run_kolrix(const std::vector<std::string>& words, Output output) {
    return start_kolrix(words, output).finish();
}

// Waits until the run sleeps in a write to its full output, or in the wait
// for room in it.
void wait_until_blocked(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    std::vector<long> waiting = {SYS_write, SYS_ppoll};
#ifdef SYS_poll
    waiting.push_back(SYS_poll);
#endif
    for (int tries = 0; tries < 600; ++tries) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        long number = -1;
        const bool read = file != nullptr && std::fscanf(file, "%ld", &number) == 1;
        if (file != nullptr) {
            std::fclose(file);
        }
        if (read && std::find(waiting.begin(), waiting.end(), number) != waiting.end()) {
            return;
        }
        usleep(50000);
    }
    ADD_FAILURE() << "the program never waited for its output";
}

// The words of a long colored line and what it shows, on a terminal and
// redirected: four arguments of 70 kB, each starting with codes.
struct LongLine {
    std::vector<std::string> words;
    std::string on_terminal;
    std::string redirected;
};

LongLine long_colored_line() {
    LongLine line;
    for (char seed = 'a'; seed < 'e'; ++seed) {
        const std::string body(70000, seed);
        line.words.push_back("[lgreen][bluebg]" + body);
        line.redirected += (seed == 'a' ? "" : " ") + body;
    }
    line.on_terminal = "\x1b[92m\x1b[44m" + line.redirected + "\x1b[39;49m\n";
    line.redirected += "\n";
    return line;
}

TEST(EndToEnd, ColorsTheHelpExamplesOnATerminal) {
    struct Case {
        std::vector<std::string> words;
        std::string expected;
    };
    const Case cases[] = {
        {{"[b][bluebg]Hello,", "[yellow]world", "[b]..."},
         "\x1b[97m\x1b[44mHello, \x1b[93mworld \x1b[97m...\x1b[39;49m\n"},
        {{"httpd:", "[lgreen]restarting"}, "httpd: \x1b[92mrestarting\x1b[39m\n"},
        {{"[lred]error:", "[-]file", "could", "not", "be", "found"},
         "\x1b[91merror: \x1b[39mfile could not be found\n"},
        {{"[RED]", "[red", "x"}, "[RED] [red x\n"},
        {{">", "[-]", "[]"}, "  "},
        {{}, "\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.words));
        const Result run = run_kolrix(test.words, Output::terminal);
        EXPECT_EQ(run.out, test.expected);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST(EndToEnd, WritesNoLineEndUnderABackground) {
    // A line end makes a terminal at its last row scroll, and fills the new
    // row with the background in force: each goes out in the terminal's own
    // colors, and the colors in force come back before the next character.
    struct Case {
        std::vector<std::string> words;
        std::string expected;
    };
    const Case cases[] = {
        {{"[redbg]error"}, "\x1b[41merror\x1b[49m\n"},
        {{"[blink][red]x"}, "\x1b[31;100mx\x1b[39;49m\n"},
        {{"[blackbg]x"}, "\x1b[40mx\x1b[49m\n"},
        {{"[yellowbg]a\nb"}, "\x1b[103ma\x1b[49m\n\x1b[103mb\x1b[49m\n"},
        {{"[redbg]a\nb\n\nc[-]d"}, "\x1b[41ma\x1b[49m\n\x1b[41mb\x1b[49m\n\n\x1b[41mc\x1b[49md\n"},
        {{">[greenbg][b]x\r\n"}, "\x1b[42m\x1b[97mx\x1b[39;49m\r\n"},
        {{"[redbg]a", "[h"}, "\x1b[41ma [h\x1b[49m\n"},
        {{"[red]x"}, "\x1b[31mx\x1b[39m\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.words));
        const Result run = run_kolrix(test.words, Output::terminal);
        EXPECT_EQ(run.out, test.expected);
        EXPECT_EQ(run.status, 0);
    }
}

TEST(EndToEnd, WritesPlainTextWhenRedirected) {
    const std::vector<std::string> words = {"[lred]error:", "[-]100%s", "[RED]done", "[bluebg][blink]\x1b[0m"};
    for (const Output output : {Output::file, Output::pipe}) {
        const Result run = run_kolrix(words, output);
        EXPECT_EQ(run.out, "error: 100%s [RED]done \x1b[0m\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run_kolrix({"[red]x"}, Output::file).out, "x\n");
}

TEST(EndToEnd, KeepsEveryByteOfLongTexts) {
    std::vector<std::string> words;
    std::string plain;
    for (int i = 0; i < 2000; ++i) {
        words.push_back("[lgreen]word" + std::to_string(i) + "[-]");
        plain += (i > 0 ? " word" : "word") + std::to_string(i);
    }
    const Result redirected = run_kolrix(words, Output::file);
    EXPECT_EQ(redirected.out, plain + "\n");
    EXPECT_EQ(redirected.status, 0);

    const Result terminal = run_kolrix(words, Output::terminal);
    EXPECT_EQ(terminal.out.size(), plain.size() + 1 + 2000 * 10);
    EXPECT_EQ(terminal.out.substr(terminal.out.size() - 19), "\x1b[92mword1999\x1b[39m\n");
}

TEST(EndToEnd, HelpExitsWithOne) {
    for (const char* help_switch : {"/?", "/h", "-?", "-h", "--help"}) {
        const Result run = run_kolrix({help_switch, "[red]ignored"}, Output::pipe);
        EXPECT_EQ(run.status, 1) << help_switch;
        EXPECT_EQ(run.out.rfind("kolrix -zul, ", 0), 0u) << help_switch;
        EXPECT_NE(run.out.find("\n  kolrix httpd: [lgreen]restarting\n"), std::string::npos);
    }
    const Result near_miss = run_kolrix({"-H", "/?"}, Output::pipe);
    EXPECT_EQ(near_miss.status, 0);
    EXPECT_EQ(near_miss.out, "-H /?\n");
}

TEST(EndToEnd, ReportsOutputThatFails) {
    const Result full = run_kolrix({"[red]lost"}, Output::full_device);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "kolrix: write error: No space left on device\n");

    const Result closed = run_kolrix({"lost"}, Output::closed);
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "kolrix: write error: Bad file descriptor\n");

    const Result help = run_kolrix({"--help"}, Output::full_device);
    EXPECT_EQ(help.status, 1);
}

// A text of about `size` bytes that holds every kind of trouble: codes known
// and unknown, '%' conversions, brackets that close nothing.
std::string filler(std::size_t size, char seed) {
    std::string text;
    while (text.size() < size) {
        text += "plain ";
        text += seed;
        text += " %s%n%d%% [x] ]] 100% ";
    }
    return text;
}

TEST(EndToEnd, KeepsTroubleInLongTextsAsTyped) {
    const std::string a = filler(50000, 'a');
    const std::string b = filler(50000, 'b');
    struct Case {
        const char* what;
        std::vector<std::string> words;
        std::string expected;
    };
    const Case cases[] = {
        {"unterminated code at the start", {"[red" + a}, "[red" + a + "\n"},
        {"unterminated code in the middle", {a + "[red " + b}, a + "[red " + b + "\n"},
        {"unterminated name at the end, line feed in the code", {a + "[red"}, a + "[red\n"},
        {"unterminated name at the very end", {">" + a + "[red"}, a},
        {"lone '[' at the very end", {">" + a + "["}, a + "["},
        {"nested '[' at the start", {"[[red]" + a}, "[[red]" + a + "\n"},
        {"nested '[' in the middle", {a + "[[lgreen]x]" + b}, a + "[[lgreen]x]" + b + "\n"},
        {"nested '[' at the end", {a + "[[red]"}, a + "[[red]\n"},
        {"lone ']' at the start, middle and end", {"]" + a + "]" + b + "]"}, "]" + a + "]" + b + "]\n"},
        {"codes between long texts",
         {a + "[lgreen]" + filler(20000, 'c') + "[-][]" + filler(20000, 'd')},
         a + filler(20000, 'c') + filler(20000, 'd') + "\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Result run = run_kolrix(test.words, Output::file);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out == test.expected) << "output of " << run.out.size() << " bytes differs";
    }
}

TEST(EndToEnd, PassesEveryByteValueThrough) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    // '[' is followed by "\]", an unknown code, so it is echoed as well.
    for (const Output output : {Output::file, Output::terminal}) {
        const Result run = run_kolrix({all, "\x1b[31mred?\x1b[0m", "\x1b]0;title\x07"}, output);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, all + " \x1b[31mred?\x1b[0m \x1b]0;title\x07\n");
    }
}

TEST(EndToEnd, PrintsConversionsAsTyped) {
    const std::vector<std::string> words = {"%s", "%n", "%d", "%%", "%x", "%p", "%*d", "%.99999f", "%ls", "%"};
    const Result run = run_kolrix(words, Output::pipe);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "%s %n %d %% %x %p %*d %.99999f %ls %\n");
}

TEST(EndToEnd, EndsAtOnceWhenTheReaderGoes) {
    const std::vector<std::string> words(10, filler(100000, 'p'));
    const Result run = run_kolrix(words, Output::early_closing_pipe);
    // Ended by SIGPIPE, as echo is; or, where SIGPIPE is ignored, by the
    // reported write error.
    if (run.signal != 0) {
        EXPECT_EQ(run.signal, SIGPIPE);
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kolrix: write error: Broken pipe\n");
    }
}

TEST(EndToEnd, KeepsACommandLineNearTheSystemsLimit) {
    // Arguments of 100 kB, as many as fit beside the environment (and a
    // wrapper's own words), each with codes to drop.
    const long limit = sysconf(_SC_ARG_MAX);
    std::size_t room = std::min<std::size_t>(limit > 0 ? static_cast<std::size_t>(limit) : 0, 2 << 20);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        room -= std::strlen(*variable) + 1 + sizeof(char*);
    }
    room -= 256 * 1024;
    const std::size_t size = 100000;
    std::vector<std::string> words;
    std::string expected;
    for (std::size_t used = 0; used + size + 1 + sizeof(char*) <= room; used += size + 1 + sizeof(char*)) {
        const char seed = static_cast<char>('a' + words.size() % 26);
        // Cut between the filler's words, so that no code is cut in two.
        std::string body = filler(size, seed);
        body.resize(size - 11);
        body.resize(body.rfind(' ') + 1);
        body.resize(size - 11, '.');
        expected += (words.empty() ? "" : " ") + body;
        words.push_back("[lgreen]" + body + "[-]");
    }
    expected += "\n";
    ASSERT_GE(words.size(), 10u) << "the system allows only a short command line";
    const Result run = run_kolrix(words, Output::file);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out == expected) << "output of " << run.out.size() << " bytes, expected " << expected.size();
}

TEST(EndToEnd, WaitsForAnOutputLeftNonBlocking) {
    const LongLine line = long_colored_line();
    Setting non_blocking;
    non_blocking.non_blocking = true;
    for (const Output output : {Output::pipe, Output::terminal}) {
        SCOPED_TRACE(output == Output::pipe ? "pipe" : "terminal");
        Started run = start_kolrix(line.words, output, non_blocking);
        wait_until_blocked(run.pid);
        const Result result = run.finish();
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out == (output == Output::pipe ? line.redirected : line.on_terminal))
            << "output of " << result.out.size() << " bytes differs";
    }
}

TEST(EndToEnd, GoesOnWhereAWriteTakenInPartStopped) {
    // Stopped while it waits for a full pipe, the program's write returns with
    // the part the pipe took; after SIGCONT the rest must follow.
    const std::vector<std::string> words(10, filler(100000, 's'));
    std::string expected;
    for (const std::string& word : words) {
        expected += (expected.empty() ? "" : " ") + word;
    }
    expected += "\n";
    Started run = start_kolrix(words, Output::pipe);
    wait_until_blocked(run.pid);
    kill(run.pid, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(run.pid, &status, WUNTRACED), run.pid);
    EXPECT_TRUE(WIFSTOPPED(status));
    kill(run.pid, SIGCONT);
    const Result result = run.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out == expected) << "output of " << result.out.size() << " bytes, expected " << expected.size();
}

TEST(EndToEnd, GivesTheTerminalItsColorsBackWhenSignalled) {
    const LongLine line = long_colored_line();
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal_number));
        Started run = start_kolrix(line.words, Output::terminal);
        wait_until_blocked(run.pid);
        kill(run.pid, signal_number);
        const Result result = run.finish();
        // Ended by the signal itself, so that a shell or make sees it.
        EXPECT_EQ(result.signal, signal_number);
        const std::string restore = "\x1b[39;49m";
        ASSERT_GT(result.out.size(), restore.size());
        const std::size_t cut = result.out.size() - restore.size();
        EXPECT_EQ(result.out.substr(cut), restore);
        EXPECT_LT(cut, line.on_terminal.size());
        EXPECT_TRUE(result.out.compare(0, cut, line.on_terminal, 0, cut) == 0) << "the text before the cut differs";
    }
}

TEST(EndToEnd, EndsWhenSignalledEvenIfTheTerminalNeverReads) {
    Started run = start_kolrix(long_colored_line().words, Output::terminal);
    wait_until_blocked(run.pid);
    kill(run.pid, SIGTERM);
    // The reader never reads: the restore is lost with the terminal, but the
    // run ends after about a second.
    const Result result = run.wait_for_end({}, 20);
    EXPECT_EQ(result.signal, SIGTERM);
}

// The signal set of /proc/PID/status named `field`, such as "SigCgt".
unsigned long long signal_set(pid_t pid, const std::string& field) {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    unsigned long long set = 0;
    char line[256];
    while (file != nullptr && std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, (field + ":").c_str(), field.size() + 1) == 0) {
            set = std::strtoull(line + field.size() + 1, nullptr, 16);
        }
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    return set;
}

TEST(EndToEnd, CatchesEndingSignalsOnlyWhileColorsAreOut) {
    if (wrapped()) {
        GTEST_SKIP() << "a wrapper catches signals of its own";
    }
    const auto bit = [](int signal_number) { return 1ull << (signal_number - 1); };
    const unsigned long long ending = bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP) | bit(SIGQUIT);
    const LongLine colored = long_colored_line();
    const std::vector<std::string> plain(4, std::string(70000, 'p'));
    Setting background;
    background.ignore_interrupt = true;
    struct Case {
        const char* what;
        const std::vector<std::string>& words;
        Output output;
        Setting setting;
        unsigned long long caught;
    };
    const Case cases[] = {
        {"colors on a terminal", colored.words, Output::terminal, {}, ending},
        {"no colors on a terminal", plain, Output::terminal, {}, 0},
        {"codes into a pipe", colored.words, Output::pipe, {}, 0},
        {"an ignored SIGINT stays ignored", colored.words, Output::terminal, background, ending & ~bit(SIGINT)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Started run = start_kolrix(test.words, test.output, test.setting);
        wait_until_blocked(run.pid);
        EXPECT_EQ(signal_set(run.pid, "SigCgt") & ending, test.caught);
        EXPECT_EQ(signal_set(run.pid, "SigIgn") & bit(SIGINT), test.setting.ignore_interrupt ? bit(SIGINT) : 0);
        EXPECT_EQ(run.finish().status, 0);
    }
}

// On a terminal whose output is stopped, the restore can never be written:
// the handler must give up after its bound of about a second, and a second
// signal must end the run at once.
TEST(EndToEnd, EndsWhenSignalledWhileTheTerminalIsStopped) {
    if (wrapped()) {
        GTEST_SKIP() << "a wrapper catches signals of its own";
    }
    const auto bit = [](int signal_number) { return 1ull << (signal_number - 1); };
    Setting stopped;
    stopped.stop_terminal = true;
    Setting stopped_alarm_blocked = stopped;
    stopped_alarm_blocked.block_alarm = true;
    struct Case {
        const char* what;
        Setting setting;
        // Sent in turn, each once the one before has reached the run.
        std::vector<int> signals;
        int ends_by;
    };
    // Each handler is installed with a mask of its own: the other ending
    // signals wait while it runs, whichever signal came first.
    const Case cases[] = {
        {"one signal", stopped, {SIGTERM}, SIGTERM},
        {"SIGALRM blocked by the parent", stopped_alarm_blocked, {SIGTERM}, SIGTERM},
        {"the same signal again", stopped, {SIGTERM, SIGTERM}, SIGTERM},
        {"another ending signal waits for the first", stopped, {SIGINT, SIGTERM}, SIGINT},
        {"SIGINT waits for SIGTERM, which again ends the run", stopped, {SIGTERM, SIGINT, SIGTERM}, SIGTERM},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Started run = start_kolrix(long_colored_line().words, Output::terminal, test.setting);
        wait_until_blocked(run.pid);
        const auto sent = std::chrono::steady_clock::now();
        auto last_sent = sent;
        for (std::size_t i = 0; i < test.signals.size(); ++i) {
            if (i > 0) {
                // A handler has started once its signal is no longer caught
                // (SA_RESETHAND); a signal that waits shows as pending and
                // blocked. Pending alone, it is yet to be delivered.
                const unsigned long long previous = bit(test.signals[i - 1]);
                const auto arrived = [&] {
                    return (signal_set(run.pid, "SigCgt") & previous) == 0 ||
                           (signal_set(run.pid, "ShdPnd") & signal_set(run.pid, "SigBlk") & previous) != 0;
                };
                for (int tries = 0; tries < 1000 && !arrived(); ++tries) {
                    usleep(1000);
                }
                last_sent = std::chrono::steady_clock::now();
            }
            kill(run.pid, test.signals[i]);
        }
        const Result result = run.wait_for_end({}, 10);
        const std::chrono::duration<double> after_first = std::chrono::steady_clock::now() - sent;
        const std::chrono::duration<double> after_last = std::chrono::steady_clock::now() - last_sent;
        EXPECT_EQ(result.signal, test.ends_by);
        EXPECT_LT(after_first.count(), 3.0);
        if (test.signals.size() > 1 && test.signals.back() == test.signals.front()) {
            // Well before the one-second bound: the first signal's default
            // action, back since its handler started, ends the waiting
            // handler.
            EXPECT_LT(after_last.count(), 0.5);
        }
    }
}

// The words of one run per line, and the lines they print: each of `size`
// bytes, the line end included, and of one character of its own. The words
// are two (one argument may hold at most 128 kB), the first starting with a
// code that is left out.
struct ParallelLines {
    std::vector<std::vector<std::string>> words;
    std::vector<std::string> lines;  // sorted
};

ParallelLines parallel_lines(int count, std::size_t size) {
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    ParallelLines parallel;
    for (int i = 0; i < count; ++i) {
        const char c = characters[static_cast<std::size_t>(i) % characters.size()];
        const std::string first((size - 2) / 2, c);
        const std::string second(size - 2 - first.size(), c);
        parallel.words.push_back({"[lgreen]" + first, second});
        parallel.lines.push_back(first + " " + second + "\n");
    }
    std::sort(parallel.lines.begin(), parallel.lines.end());
    return parallel;
}

// Starts one run per line, all at once, writing to `writer`.
std::vector<Started> start_in_parallel(const ParallelLines& parallel, int writer) {
    Setting shared;
    shared.writer = writer;
    std::vector<Started> runs;
    for (const std::vector<std::string>& words : parallel.words) {
        runs.push_back(start_kolrix(words, Output::given, shared));
    }
    return runs;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(EndToEnd, KeepsTheLinesOfParallelRunsWhole) {
    // A pipe keeps one write whole up to PIPE_BUF bytes.
    {
        SCOPED_TRACE("64 runs into one pipe, lines of PIPE_BUF bytes");
        const ParallelLines parallel = parallel_lines(64, PIPE_BUF);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::vector<Started> runs = start_in_parallel(parallel, ends[1]);
        close(ends[1]);
        const std::string out = read_all(ends[0]);
        close(ends[0]);
        for (Started& run : runs) {
            EXPECT_EQ(run.wait_for_end().status, 0);
        }
        EXPECT_TRUE(lines_of(out) == parallel.lines) << "lines were mixed";
    }
    // A file opened for appending keeps every write whole.
    {
        SCOPED_TRACE("64 runs appending to one file, lines of 200 kB");
        const ParallelLines parallel = parallel_lines(64, 200000);
        std::FILE* file = std::tmpfile();
        const int writer = open(("/proc/self/fd/" + std::to_string(fileno(file))).c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(writer, 0);
        std::vector<Started> runs = start_in_parallel(parallel, writer);
        close(writer);
        for (Started& run : runs) {
            EXPECT_EQ(run.wait_for_end().status, 0);
        }
        const std::string out = read_file(file);
        std::fclose(file);
        EXPECT_TRUE(lines_of(out) == parallel.lines) << "lines were mixed";
    }
}

}  // namespace
