// A program that uses libkolrix as any other program would, through its
// installed header alone. The tests build it against an installed kolrix and
// check what it prints.
//
//   consumer              prints a few lines to stdout and stderr, mixed with
//                         printf
//   consumer threads N    two threads print N lines each, at once
//   consumer file PATH    prints to a file of its own
//   consumer errors       prints to stdout, then to stderr, and reports what
//                         last_error() said after each
//   consumer reopen PATH  prints to stdout, then reopens stdout on a file and
//                         prints again
#include <kolrix/kolrix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace {

void show() {
    std::printf("printf first, ");
    kolrix::print_colored("[lgreen]then %s[-] in its colors\n", "kolrix");
    kolrix::fprint_colored(stderr, "[lred]error:[-] %d%% to stderr\n", 100);
    kolrix::write_colored("[yellow]100% as typed [RED]\n");
    std::printf("and printf after\n");
}

void print_lines(char name, const char* color, int count) {
    for (int i = 0; i < count; ++i) {
        kolrix::fprint_colored(stdout, "[%s]%c %04d[-] plain\n", color, name, i);
    }
}

void threads(int count) {
    std::thread other(print_lines, 'B', "lgreen", count);
    print_lines('A', "lred", count);
    other.join();
}

int file(const char* path) {
    std::FILE* stream = std::fopen(path, "w");
    if (stream == nullptr) {
        return 1;
    }
    kolrix::fprint_colored(stream, "[lred]plain[-] in a file, %s\n", "formatted");
    kolrix::write_colored(stream, "[bluebg]100% as typed\n");
    const bool written = !kolrix::last_error();
    std::fclose(stream);
    return written ? 0 : 1;
}

// What last_error() says: "ok" or the system's words.
std::string outcome() {
    const std::error_code error = kolrix::last_error();
    return error ? error.message() : "ok";
}

int errors() {
    kolrix::print_colored("[red]%s\n", "to stdout");
    const std::string on_stdout = outcome();
    kolrix::fprint_colored(stderr, "[green]to stderr\n");
    const std::string on_stderr = outcome();
    std::fprintf(stderr, "stdout: %s; stderr: %s\n", on_stdout.c_str(), on_stderr.c_str());
    return on_stdout == "ok" ? 0 : 1;
}

int reopen(const char* path) {
    kolrix::print_colored("[lgreen]%s\n", "before");
    if (std::freopen(path, "w", stdout) == nullptr) {
        return 1;
    }
    kolrix::recheck_streams();
    kolrix::print_colored("[lgreen]%s\n", "after");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "threads") == 0) {
        threads(std::atoi(argv[2]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "file") == 0) {
        return file(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "reopen") == 0) {
        return reopen(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "errors") == 0) {
        return errors();
    }
    show();
    return 0;
}
