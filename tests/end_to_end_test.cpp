// Runs the built program with its standard output on a terminal, a file, a
// pipe, a full device or nothing at all, and checks the exact bytes.
//
// KOLRIX_WRAPPER, when set, is a command line (words split at spaces) that
// runs the program, such as valgrind with its options.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

Result run_kolrix(const std::vector<std::string>& words, Output output) {
    Result run;
    std::FILE* err = std::tmpfile();
    std::FILE* out = std::tmpfile();
    int reader = -1;
    int writer = -1;
    if (output == Output::terminal) {
        open_terminal(reader, writer);
    } else if (output == Output::pipe || output == Output::early_closing_pipe) {
        int ends[2];
        if (pipe(ends) != 0) {
            ADD_FAILURE() << "pipe";
            return run;
        }
        reader = ends[0];
        writer = ends[1];
    } else if (output == Output::file) {
        writer = dup(fileno(out));
    } else if (output == Output::full_device) {
        writer = open("/dev/full", O_WRONLY);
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

    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(err), STDERR_FILENO);
        if (writer >= 0) {
            dup2(writer, STDOUT_FILENO);
        } else {
            close(STDOUT_FILENO);
        }
        if (reader >= 0) {
            close(reader);
        }
        std::signal(SIGPIPE, SIG_DFL);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (writer >= 0) {
        close(writer);
    }
    if (output == Output::early_closing_pipe) {
        char few[16];
        while (read(reader, few, sizeof few) < 0 && errno == EINTR) {
        }
        close(reader);
    } else if (reader >= 0) {
        run.out = read_all(reader);
        close(reader);
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (output == Output::file) {
        run.out = read_file(out);
    }
    run.err = read_file(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

TEST(EndToEnd, ColorsTheHelpExamplesOnATerminal) {
    struct Case {
        std::vector<std::string> words;
        std::string expected;
    };
    const Case cases[] = {
        {{"[b][bluebg]Hello,", "[yellow]world", "[b]..."},
         "\x1b[97m\x1b[44mHello, \x1b[93mworld \x1b[97m...\n\x1b[39;49m"},
        {{"httpd:", "[lgreen]restarting"}, "httpd: \x1b[92mrestarting\n\x1b[39m"},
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

}  // namespace
