// The library's print_colored against what a program would do without it:
// std::printf of the same plain text and std::fflush, so that in both cases
// the line is out when the call returns. Standard output is pointed at
// /dev/null or at a terminal (a pseudo-terminal whose other end a thread
// reads and throws away) for the time of each benchmark.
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

// Standard output goes to `sink` while this lives.
class StdoutTo {
public:
    explicit StdoutTo(int sink) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(sink, STDOUT_FILENO);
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

// A status line of 60 bytes, with two codes for kolrix.
void short_printf(benchmark::State& state) {
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        std::printf("httpd: restarting worker %d of %d after %d s, pid %d\n", 3, 8, 120, 47110);
        std::fflush(stdout);
    }
}

void short_kolrix(benchmark::State& state) {
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        kolrix::print_colored("[lgreen]httpd:[-] restarting worker %d of %d after %d s, pid %d\n", 3, 8, 120, 47110);
    }
}

// 64 kB of text: plain for printf, with a code about every 70 bytes for kolrix.
const std::string& long_text(bool with_codes) {
    static const auto make = [](bool codes) {
        std::string text;
        while (text.size() < 64 * 1024) {
            text += codes ? "[lgreen]ok[-] the quick brown fox jumps over the lazy dog, line of a log\n"
                          : "ok the quick brown fox jumps over the lazy dog, line of a log\n";
        }
        return text;
    };
    static const std::string plain = make(false);
    static const std::string colored = make(true);
    return with_codes ? colored : plain;
}

void long_printf(benchmark::State& state) {
    const std::string& text = long_text(false);
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        std::printf("%s", text.c_str());
        std::fflush(stdout);
    }
}

void long_kolrix(benchmark::State& state) {
    const std::string& text = long_text(true);
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        kolrix::print_colored("%s", text.c_str());
    }
}

void long_kolrix_write(benchmark::State& state) {
    const std::string& text = long_text(true);
    const StdoutTo to(sink_of(state));
    for (auto _ : state) {
        kolrix::write_colored(text);
    }
}

// Argument 0: /dev/null; 1: a terminal.
BENCHMARK(short_printf)->Arg(0)->Arg(1);
BENCHMARK(short_kolrix)->Arg(0)->Arg(1);
BENCHMARK(long_printf)->Arg(0)->Arg(1);
BENCHMARK(long_kolrix)->Arg(0)->Arg(1);
BENCHMARK(long_kolrix_write)->Arg(0)->Arg(1);

}  // namespace
