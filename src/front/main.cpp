#include <cstdio>

#include "console/stdout_console.h"
#include "front/echo.h"
#include "front/help.h"

int main(int argc, char** argv) {
    if (kolrix::is_help_request(argc, argv)) {
        kolrix::write_help(stdout);
        return 1;
    }
    kolrix::StdoutConsole console;
    kolrix::echo_arguments(console, argc, argv);
    if (!console.flush()) {
        std::fprintf(stderr, "kolrix: write error: %s\n", console.error_text());
        return 1;
    }
    return 0;
}
