#include <cstdio>

#include "console/standard_console.h"
#include "front/echo.h"
#include "front/help.h"

namespace {

int run(int argc, const char* const* argv) {
    if (kolrix::detail::is_help_request(argc, argv)) {
        kolrix::detail::write_help(stdout);
        return 1;
    }
    kolrix::detail::StandardConsole console(kolrix::detail::StandardStream::output);
    console.restore_on_interrupt();
    kolrix::detail::echo_arguments(console, argc, argv, console.line_end());
    if (!console.flush()) {
        console.report_error("kolrix: write error: ");
        return 1;
    }
    return 0;
}

}  // namespace

#if defined(_WIN32)

#include "front/windows_arguments.h"

#if defined(__MINGW32__)
// Arguments are taken literally, as echo takes them: the C runtime expands no
// wildcards.
extern "C" {
int _dowildcard = 0;
}
#endif

// The command line arrives as UTF-16, whatever the code pages are, and is
// carried as UTF-8 from here on. Windows caps it at 32,767 UTF-16 characters,
// which give at most 98,301 bytes of UTF-8: that bounds every text below.
int wmain(int argc, wchar_t** argv) {
    const kolrix::detail::Utf8Arguments arguments(argc, argv);
    return run(argc, arguments.argv());
}

#else

int main(int argc, char** argv) {
    return run(argc, argv);
}

#endif
