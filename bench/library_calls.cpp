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
// print, the codes in the format).
#include <kolrix/kolrix.h>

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
    static const char* const whats[] = {"short-printf",     "short-kolrix", "short-print",   "short-cold",
                                        "short-cold-print", "long-printf",  "long-kolrix",   "long-plain",
                                        "long-end",         "long-print",   "short-escapes", "error-printf",
                                        "error-escapes",    "error-print"};
    std::size_t which = 0;
    while (which < std::size(whats) && what != whats[which]) {
        ++which;
    }
    if (which == std::size(whats)) {
        std::fputs("unknown WHAT\n", stderr);
        return 2;
    }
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
        default:
            kolrix::fprint(stderr, "[lgreen]ok[-] %d of %d %s\n", i, count, "done");
            break;
        }
    }
    return 0;
}
