// Repeats one kind of call, for counting what it costs with callgrind
// (instructions) and strace (system calls): the library's print_colored and
// print against printf of the same plain text, to standard output, which the
// caller points at /dev/null or a terminal.
//
//   library_calls WHAT COUNT
//
// WHAT: short-printf, short-kolrix and short-print (a status line with two
// codes and three conversions, through print_colored and print), short-cold
// and short-cold-print (the same through five formats in turn, each read
// anew), short-escapes (printf of what the status line is on a terminal:
// its escape sequences); error-printf, error-escapes and error-print (the
// status line to stderr through fprintf, plain and with the escape
// sequences, and through kolrix::fprint); long-printf (64 kB of plain text),
// long-kolrix, long-plain and long-end (through print_colored("%s\n"), with
// a code at each end, none, and one only at the end), long-print (through
// print, the codes in the format); where the build found fmt, short-fmt and
// error-fmt (fmt::print of the status line's plain text, to stdout and to
// stderr), short-fmt-styled and error-fmt-styled (its styled print, "ok" in
// bright green, as kolrix colors it on a terminal; fmt's reset is SGR 0,
// one byte shorter than kolrix's 39). Without fmt those end with status 3.
#include <kolrix/kolrix.h>
#if defined(KOLRIX_BENCH_FMT)
#include <fmt/color.h>
#include <fmt/core.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: library_calls WHAT COUNT\n", stderr);
        return 2;
    }
    const std::string what = argv[1];
    const int count = std::atoi(argv[2]);
    std::string text;
    while (text.size() < 64 * 1024) {
        text += "ok the quick brown fox jumps over the lazy dog, line of a log\n";
    }
    const std::string colored = "[lgreen]" + text + "[-]";
    const std::string colored_end = text + "[-]";
    // Five formats in turn, as a program prints many different messages.
    static const char* const formats[] = {"[lgreen]ok[-] %d of %d %s\n", "[lgreen]ok[-] %d of %d %s \n",
                                          "[lgreen]ok[-] %d of %d %s  \n", "[lgreen]ok[-] %d of %d %s   \n",
                                          "[lgreen]ok[-] %d of %d %s    \n"};
    // Looked up once, so that the loop costs the same for every WHAT.
    static const char* const whats[] = {
        "short-printf",  "short-kolrix", "short-print", "short-cold",       "short-cold-print", "long-printf",
        "long-kolrix",   "long-plain",   "long-end",    "long-print",       "short-escapes",    "error-printf",
        "error-escapes", "error-print",  "short-fmt",   "short-fmt-styled", "error-fmt",        "error-fmt-styled"};
    std::size_t which = 0;
    while (which < std::size(whats) && what != whats[which]) {
        ++which;
    }
    if (which == std::size(whats)) {
        std::fputs("unknown WHAT\n", stderr);
        return 2;
    }
#if !defined(KOLRIX_BENCH_FMT)
    if (which >= 14) {
        std::fputs("built without fmt (apt-get install libfmt-dev)\n", stderr);
        return 3;
    }
#else
    const auto ok = fmt::styled("ok", fmt::fg(fmt::terminal_color::bright_green));
#endif
    for (int i = 0; i < count; ++i) {
        switch (which) {
        case 0:
            std::printf("ok %d of %d %s\n", i, count, "done");
            break;
        case 1:
            kolrix::print_colored("[lgreen]ok[-] %d of %d %s\n", i, count, "done");
            break;
        case 2:
            kolrix::print("[lgreen]ok[-] %d of %d %s\n", i, count, "done");
            break;
        case 3:
            kolrix::print_colored(formats[i % 5], i, count, "done");
            break;
        case 4:
            kolrix::print(formats[i % 5], i, count, "done");
            break;
        case 5:
            std::printf("%s\n", text.c_str());
            break;
        case 6:
            kolrix::print_colored("%s\n", colored.c_str());
            break;
        case 7:
            kolrix::print_colored("%s\n", text.c_str());
            break;
        case 8:
            kolrix::print_colored("%s\n", colored_end.c_str());
            break;
        case 9:
            kolrix::print("[lgreen]%s[-]\n", text.c_str());
            break;
        case 10:
            std::printf("\x1b[92mok\x1b[39m %d of %d %s\n", i, count, "done");
            break;
        case 11:
            std::fprintf(stderr, "ok %d of %d %s\n", i, count, "done");
            break;
        case 12:
            std::fprintf(stderr, "\x1b[92mok\x1b[39m %d of %d %s\n", i, count, "done");
            break;
        case 13:
            kolrix::fprint(stderr, "[lgreen]ok[-] %d of %d %s\n", i, count, "done");
            break;
#if defined(KOLRIX_BENCH_FMT)
        case 14:
            fmt::print("ok {} of {} {}\n", i, count, "done");
            break;
        case 15:
            fmt::print("{} {} of {} {}\n", ok, i, count, "done");
            break;
        case 16:
            fmt::print(stderr, "ok {} of {} {}\n", i, count, "done");
            break;
        case 17:
            fmt::print(stderr, "{} {} of {} {}\n", ok, i, count, "done");
            break;
#endif
        default:
            break;
        }
    }
    return 0;
}
