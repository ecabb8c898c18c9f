// Runs the built program with its standard output on a terminal, a file, a
// pipe, a full device or nothing at all, and checks the exact bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Output { terminal, file, pipe, full_device, closed };

struct Result {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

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
    } else if (output == Output::pipe) {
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

    std::vector<char*> argv{const_cast<char*>(KOLRIX_PROGRAM)};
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
        execv(KOLRIX_PROGRAM, argv.data());
        _exit(127);
    }
    if (writer >= 0) {
        close(writer);
    }
    if (reader >= 0) {
        run.out = read_all(reader);
        close(reader);
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace
