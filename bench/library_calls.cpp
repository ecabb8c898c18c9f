// Repeats one kind of call, for counting what it costs with callgrind
// (instructions) and strace (system calls): the library's print_colored and
// print against printf of the same plain text, to standard output, which the
// caller points at /dev/null or a terminal.
//
//   library_calls WHAT COUNT
//
// WHAT: short-printf, short-kolrix and short-print (a status line with two
// codes and three conversions, through print_colored and print),
// short-cold (the same through five formats in turn), long-printf, long-kolrix (64 kB of plain text, with a
// code at each end for kolrix).
#include <kolrix/kolrix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    for (int i = 0; i < count; ++i) {
        if (what == "short-printf") {
            std::printf("ok %d of %d %s\n", i, count, "done");
        } else if (what == "short-kolrix") {
            kolrix::print_colored("[lgreen]ok[-] %d of %d %s\n", i, count, "done");
        } else if (what == "short-print") {
            kolrix::print("[lgreen]ok[-] %d of %d %s\n", i, count, "done");
        } else if (what == "short-cold") {
            // Five formats in turn: more than a thread keeps, so each call
            // reads its format anew.
            static const char* const formats[] = {"[lgreen]ok[-] %d of %d %s\n", "[lgreen]ok[-] %d of %d %s \n",
                                                  "[lgreen]ok[-] %d of %d %s  \n", "[lgreen]ok[-] %d of %d %s   \n",
                                                  "[lgreen]ok[-] %d of %d %s    \n"};
            kolrix::print_colored(formats[i % 5], i, count, "done");
        } else if (what == "long-printf") {
            std::printf("%s\n", text.c_str());
        } else if (what == "long-kolrix") {
            kolrix::print_colored("%s\n", colored.c_str());
        } else {
            std::fputs("unknown WHAT\n", stderr);
            return 2;
        }
    }
    return 0;
}
