// Prints COUNT status lines through each formatting call of the library,
// for counting what the calls take from the heap:
//
//   status_lines COUNT
//
// stdout and stderr are the caller's: redirected or a terminal.
#include <kolrix/kolrix.h>

#include <cstdlib>
#include <cwchar>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const int count = std::atoi(argv[1]);
    for (int i = 0; i < count; ++i) {
        kolrix::print("[lgreen]ok[-] %d of %d %s\n", i, count, "done");
        kolrix::print_colored("[lgreen]ok[-] %d of %d %s [%.1f%%]\n", i, count, "[b]done", 100.0 * i / count);
        kolrix::fprint(stderr, "[lred]error:[-] %s line %d: %c%ls\n", "notes[b].txt", i, '[', L"x");
        kolrix::write_colored("[w]warning:[-] as typed\n");
    }
    return kolrix::last_error() ? 1 : 0;
}
