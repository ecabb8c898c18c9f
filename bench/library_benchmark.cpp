// The library's print_colored and print against std::printf of what they
// print: the plain text into /dev/null, the same escape sequences onto a
// terminal (a pseudo-terminal whose other end a thread reads and throws
// away). Standard output points there for the time of each benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <kolrix/kolrix.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A terminal whose output is read and dropped as fast as it comes.
int terminal_sink() {
    static const int user = [] {
        const int controller = posix_openpt(O_RDWR | O_NOCTTY);
        if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) {
            std::abort();
        }
        std::thread([controller] {
            char dropped[65536];
            while (read(controller, dropped, sizeof dropped) > 0) {
            }
        }).detach();
        return open(ptsname(controller), O_WRONLY | O_NOCTTY);
    }();
    return user;
}

int null_sink() {
    static const int null = open("/dev/null", O_WRONLY);
    return null;
}

// Standard output goes to `sink` while this lives, buffered as the C
// library buffers it for a program started with its output there: by line
// on a terminal, by block elsewhere. (The stream's mode is set when it is
// first used, so it is set here again for each sink.)
class StdoutTo {
public:
    explicit StdoutTo(int sink) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(sink, STDOUT_FILENO);
        std::setvbuf(stdout, nullptr, isatty(sink) ? _IOLBF : _IOFBF, BUFSIZ);
        kolrix::recheck_streams();
    }
    ~StdoutTo() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        kolrix::recheck_streams();
    }
    StdoutTo(const StdoutTo&) = delete;
    StdoutTo& operator=(const StdoutTo&) = delete;

private:
    int saved_;
};

int sink_of(const benchmark::State& state) {
    return state.range(0) == 0 ? null_sink() : terminal_sink();
}

bool on_terminal(const benchmark::State& state) {
    return state.range(0) == 1;
}

// A short status line with two codes and three conversions.
void short_printf(benchmark::State& state) {
    const StdoutTo to(sink_of(state));
    const char* const format = on_terminal(state) ? "\x1b[92mok\x1b[39m %d of %d %s\n" : "ok %d of %d %s\n";
    int i = 0;
    for (auto _ : state) {
        std::printf(format, ++i, 8, "done");
    }
}

void short_kolrix(benchmark::State& state) {
    const StdoutTo to(sink_of(state));
    int i = 0;
    for (auto _ : state) {
        kolrix::print_colored("[lgreen]ok[-] %d of %d %s\n", ++i, 8, "done");
    }
}

void short_kolrix_print(benchmark::State& state) {
    const StdoutTo to(sink_of(state));
    int i = 0;
    for (auto _ : state) {
        kolrix::print("[lgreen]ok[-] %d of %d %s\n", ++i, 8, "done");
    }
}

// 64 kB of text, plain but for a code at each end, or with codes on every
// line; for printf with what those codes become.
std::string long_text(bool dense) {
    const std::string line = "ok the quick brown fox jumps over the lazy dog, line of a log\n";
    std::string text;
    if (!dense) {
        text = "[lgreen]";
    }
    while (text.size() < 64 * 1024) {
        text += dense ? "[lgreen]ok[-]" + line.substr(2) : line;
    }
    if (!dense) {
        text += "[-]";
    }
    return text;
}

// What the codes of a text become: the escape sequences on a terminal,
// nothing elsewhere.
std::string as_printed(std::string text, bool terminal) {
    const auto replace = [&text](const std::string& code, const std::string& by) {
        for (std::size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + by.size())) {
            text.replace(at, code.size(), by);
        }
    };
    replace("[lgreen]", terminal ? "\x1b[92m" : "");
    replace("[-]", terminal ? "\x1b[39m" : "");
    return text;
}

void long_printf(benchmark::State& state) {
    const std::string text = as_printed(long_text(state.range(1) == 1), on_terminal(state));
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        std::printf("%s\n", text.c_str());
    }
}

void long_kolrix(benchmark::State& state) {
    const std::string text = long_text(state.range(1) == 1);
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        kolrix::print_colored("%s\n", text.c_str());
    }
}

void long_kolrix_write(benchmark::State& state) {
    const std::string text = long_text(state.range(1) == 1) + "\n";
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        kolrix::write_colored(text);
    }
}

// First argument 0: /dev/null; 1: a terminal. Second: 0 for a code at each
// end of the text, 1 for codes on every line.
BENCHMARK(short_printf)->Arg(0)->Arg(1);
BENCHMARK(short_kolrix)->Arg(0)->Arg(1);
BENCHMARK(short_kolrix_print)->Arg(0)->Arg(1);
BENCHMARK(long_printf)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(long_kolrix)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(long_kolrix_write)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

}  // namespace
