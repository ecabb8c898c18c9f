// A program that uses libkolrix as any other program would, for
// msys_pty_test: it prints the same lines wherever its standard output and
// error are, and the test compares what arrives. Each way of the API is here
// once: codes from the format and from an argument, stderr, an argument that
// merely looks like a code, a text with its codes already in it, a printf
// whose order with the library's calls must be kept, and line ends under a
// background.
#include <kolrix/kolrix.h>

#include <cstdio>

int main() {
    std::printf("printf first\n");
    kolrix::print_colored("[lred]error:[-] %s\n", "[bluebg]an argument's color");
    kolrix::fprint_colored(stderr, "[yellow]warning:[-] %d of %d\n", 2, 3);
    kolrix::print("[lgreen]file:[-] %s\n", "[s] season 2.mkv");
    kolrix::write_colored("[e]100%[-] done, [1/3] kept\n");
    kolrix::fprint_colored(stderr, "[bluebg][white]%s", "no line end");
    kolrix::print("[bluebg]%s\n", "a\nb");
    return 0;
}
