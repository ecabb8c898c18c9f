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
//   consumer formats      C99 conversions that MinGW's printf check once
//                         refused (%zu, %lld)
//   consumer refused      a conversion the C library refuses (%ls of a
//                         non-ASCII text in the C locale)
//   consumer then-stderr  a colored line, then stderr text, on a terminal
//   consumer full-buffer  printf into a fully buffered stdout, then a call
//   consumer data         print and fprint with arguments that look like
//                         codes
//   consumer same PATH_A PATH_B PATH_C PATH_D
//                         the same formats through kolrix::fprint into A
//                         and std::fprintf into B; through
//                         kolrix::fprint_colored into C and std::fprintf
//                         into D, with positional arguments too
//   consumer pieces       print_colored with a code cut by a conversion
//   consumer rejected     print with %n, a positional argument and %m
//   consumer long-stderr  two long colored calls to stderr, then two of 20 kB
//   consumer null-format  each formatting call with a null format
// POSIX only:
//   consumer grouped N    one thread groups printf and kolrix under
//                         flockfile(stdout) while another prints with kolrix
//   consumer stuck        one thread blocks on a stdout nobody reads, then
//                         another prints to stderr and ends the process
//   consumer fork N       forks N children, each printing to stderr, while
//                         another thread keeps printing to stdout
//   consumer interrupted  a write to a full pipe cut by a signal handler
//                         installed without SA_RESTART
//   consumer nonblocking  a write to a full pipe left non-blocking
//   consumer nested PATH_A PATH_B PATH_C
//                         calls into a stream whose write hook logs through
//                         kolrix::fprint to stderr and to C; the same with
//                         std::fprintf for the outer calls, into B
//   consumer hangup       calls to a terminal that hung up, errno stale
//   consumer line-end     a background before an argument's line end
//   consumer refused-then-stderr
//                         a conversion refused on a terminal, then stderr
//   consumer errno        %m as the first call to a redirected stream
//   consumer long-threads PATH N
//                         two threads print N lines of over 1 kB each into
//                         one stream
//   consumer boundaries   where an unbuffered stream's writes fall
//   consumer overflow     a '*' width of INT_MIN
//   consumer null-string  a plain %s of a null pointer
//   consumer grouping PATH_A PATH_B
//                         the ' flag in the user's locale, through kolrix
//                         into A and std::fprintf into B
#include <kolrix/kolrix.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <system_error>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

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

// Errors as the C stream has them, with stdout and `full` on a full device:
// a call fails when a write of the same text to the stream fails (at once
// where the stream is unbuffered, as msvcrt's stdout is, else when its
// buffer is written), and fflush and ferror tell as they do for printf.
// (The yardstick is fputs: MinGW's printf reports success where its write
// failed.)
int errors(const char* full) {
    const bool printf_failed = std::fputs("fputs\n", stdout) < 0;
    kolrix::print_colored("[red]%s\n", "kolrix");
    const bool kolrix_failed = static_cast<bool>(kolrix::last_error());
    std::fflush(stdout);
    const bool flagged = std::ferror(stdout) != 0;
    kolrix::fprint_colored(stderr, "[green]to stderr\n");
    const std::string on_stderr = outcome();
    std::string own = "cannot open it";
    if (std::FILE* stream = std::fopen(full, "w")) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
        kolrix::write_colored(stream, "[lred]to a stream of its own\n");
        own = outcome();
        std::fclose(stream);
    }
    std::fprintf(stderr, "stdout: %s, error flag: %s; stderr: %s; unbuffered stream: %s\n",
                 printf_failed == kolrix_failed ? "as fputs"
                 : kolrix_failed                ? "kolrix failed alone"
                                                : "fputs failed alone",
                 flagged ? "yes" : "no", on_stderr.c_str(), own.c_str());
    return 0;
}

int formats() {
    const std::size_t files = 3;
    const long long bytes = 4096;
    kolrix::print_colored("[lgreen]%zu files[-], %lld bytes\n", files, bytes);
    return kolrix::last_error() ? 1 : 0;
}

// A conversion that the C library refuses (%ls of text that the locale
// cannot encode: glibc's C locale is ASCII) fails the call and prints
// nothing, where printf fails too.
int refused() {
    std::setlocale(LC_ALL, "C");
    char probe[16];
    const bool printf_refuses = std::snprintf(probe, sizeof probe, "%ls", L"G\u00f6del") < 0;
    kolrix::print_colored("[lred]before %ls after\n", L"G\u00f6del");
    const std::error_code error = kolrix::last_error();
    const bool kolrix_refused = error == std::errc::illegal_byte_sequence;
    std::printf("%s\n", printf_refuses != kolrix_refused ? "not as printf"
                        : kolrix_refused                 ? "refused, as printf"
                                                         : "printed, as printf");
    return 0;
}

// The stderr text must show in the terminal's own colors, though stdout is
// line-buffered and the first call ends in a line end.
int then_stderr() {
    kolrix::print_colored("[lred]red line\n");
    std::fputs("stderr after a line\n", stderr);
    kolrix::write_colored("[lgreen]written, no line end");
    std::fputs(" stderr after write_colored\n", stderr);
    kolrix::print_colored("[lgreen]no line end");
    std::fputs(" stderr after text\n", stderr);
    return 0;
}

// print_colored reads codes in the formatted text: a code that a
// conversion completes counts, the longest code too.
int pieces() {
    kolrix::print_colored("[lmagen%sbg]split[-] [%s]%s\n", "ta", "lgreen", "bold");
    // A code left open at the end runs to the end of the text.
    kolrix::print_colored("open [%s", "lred");
    return kolrix::last_error() ? 1 : 0;
}

// What printf left in a fully buffered stdout comes out before the call's
// own text, also where the call drives a console directly.
int full_buffer() {
    static char buffer[4096];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::printf("printf first, ");
    kolrix::print_colored("[lgreen]then kolrix[-]\n");
    std::fflush(stdout);
    return 0;
}

// Data never chooses a color: brackets in the arguments print as typed,
// while the format's own codes color.
int data() {
    kolrix::print("[lgreen]file[-] %s, user %s, %c%s\n", "[s] season 2.mkv", "[-]", '[', "[draft][d] plan.odt");
    kolrix::fprint(stderr, "[lred]error:[-] %s not found [%d/%d] %s\n", "notes[b].txt", 1, 3, "[red");
    kolrix::print("[%s] 100%% [h]%s]\n", "b", "[");
    return kolrix::last_error() ? 1 : 0;
}

// kolrix::fprint prints what std::fprintf prints, byte for byte, where no
// code is in the format.
int same(const char* kolrix_path, const char* printf_path, const char* colored_path, const char* colored_printf_path) {
    std::FILE* ours = std::fopen(kolrix_path, "w");
    std::FILE* theirs = std::fopen(printf_path, "w");
    std::FILE* colored = std::fopen(colored_path, "w");
    std::FILE* colored_theirs = std::fopen(colored_printf_path, "w");
    if (ours == nullptr || theirs == nullptr || colored == nullptr || colored_theirs == nullptr) {
        return 1;
    }
    const std::string long_text(5000, 'x');
    const wchar_t wide[] = L"wide";
    int failures = 0;
#define KOLRIX_BOTH(...)                              \
    do {                                              \
        kolrix::fprint(ours, __VA_ARGS__);            \
        failures += kolrix::last_error() ? 1 : 0;     \
        std::fprintf(theirs, __VA_ARGS__);            \
        kolrix::fprint_colored(colored, __VA_ARGS__); \
        failures += kolrix::last_error() ? 1 : 0;     \
        std::fprintf(colored_theirs, __VA_ARGS__);    \
    } while (false)
    KOLRIX_BOTH("%d %i %5d %-5d| %+d % d %05d %.3d %*d %-*d|\n", -42, 7, 42, 42, 42, 42, -42, 7, 6, 42, 6, 42);
    KOLRIX_BOTH("%u %o %#o %x %#x %X %#X %8.3x\n", 42u, 8u, 8u, 255u, 255u, 255u, 255u, 255u);
    KOLRIX_BOTH("%hhd %hhu %hd %hu %ld %lu %lld %llu\n", -1, 255, -1, 65535, -1L, 1UL, -1LL, 18446744073709551615ULL);
    KOLRIX_BOTH("%jd %ju %zu %zd %td %tx\n", static_cast<std::intmax_t>(-5), static_cast<std::uintmax_t>(5),
                sizeof(int), static_cast<std::ptrdiff_t>(-3), static_cast<std::ptrdiff_t>(-3),
                static_cast<std::ptrdiff_t>(255));
    KOLRIX_BOTH("%f %.2f %10.3f %-10.1f| %+e %E %g %G %.0f %#.0f\n", 3.14159, 2.5, -1.0, 1.5, 12345.678, 0.000123, 1e-5,
                1e20, 2.5, 2.5);
    KOLRIX_BOTH("%a %A %Lf %Le %.3Lg\n", 1.0, 0.5, 1.25L, 1.25L, 1.25L);
    KOLRIX_BOTH("%c%c%c %5c|%-5c|\n", 'a', 'b', 'c', 'd', 'e');
    KOLRIX_BOTH("%s %10s|%-10s|%.2s %*.*s|\n", "text", "right", "left", "cut", 8, 3, "precision");
    KOLRIX_BOTH("%ls %lc %p %%\n", wide, static_cast<wint_t>(L'w'), static_cast<void*>(&failures));
    // A format that begins another is not that other one.
    KOLRIX_BOTH("%s", "a format, ");
    KOLRIX_BOTH("%s\n", long_text.c_str());
    KOLRIX_BOTH("[1/3] [x] %s [ %d ]\n", "plain", 5);
    // Past the registers: what follows a long double is read from where it lies.
    KOLRIX_BOTH("%d %d %d %d %d %Lf %s %d %s\n", 1, 2, 3, 4, 5, 2.5L, "after", 6, "the end");
    // Short pieces, then a long one: in their order.
    KOLRIX_BOTH("%s %s [y]\n", "[x]", long_text.c_str());
#undef KOLRIX_BOTH
#if !defined(_WIN32)
    // What print_colored leaves to the C library alone: positional
    // arguments (POSIX), with a result longer than a line.
    kolrix::fprint_colored(colored, "%d %d %d %d %Lf %s|\n", 1, 2, 3, 4, 2.5L, "[b]bold");
    failures += kolrix::last_error() ? 1 : 0;
    std::fprintf(colored_theirs, "%d %d %d %d %Lf %s|\n", 1, 2, 3, 4, 2.5L, "bold");
    kolrix::fprint_colored(colored, "%2$s [x] %1$s\n", long_text.c_str(), "short");
    failures += kolrix::last_error() ? 1 : 0;
    std::fprintf(colored_theirs, "%2$s [x] %1$s\n", long_text.c_str(), "short");
    // Texts on either side of the size that is formatted on the stack.
    for (const std::size_t size : {1023, 1024, 1025, 100000}) {
        const std::string text = std::string(size - 1, 'y') + "\n";
        kolrix::fprint_colored(colored, "%1$s", text.c_str());
        failures += kolrix::last_error() ? 1 : 0;
        std::fprintf(colored_theirs, "%1$s", text.c_str());
    }
    // glibc's %m prints the caller's errno, whatever the call did before.
    errno = ENOENT;
    kolrix::fprint_colored(colored, "[lred]%m[-]\n");
    failures += kolrix::last_error() ? 1 : 0;
    errno = ENOENT;
    std::fprintf(colored_theirs, "%m\n");
#endif
    std::fclose(ours);
    std::fclose(theirs);
    std::fclose(colored);
    std::fclose(colored_theirs);
    return failures;
}

// What cannot be done soundly is refused: nothing printed, EINVAL.
int rejected() {
    int count = 0;
    kolrix::print("[lred]%s%n\n", "written", &count);
    const bool n_refused = kolrix::last_error() == std::errc::invalid_argument && count == 0;
    kolrix::print("%1$s\n", "positional");
    const bool positional_refused = kolrix::last_error() == std::errc::invalid_argument;
    kolrix::print("%m\n");
    const bool extension_refused = kolrix::last_error() == std::errc::invalid_argument;
    std::printf("%%n %s, positional %s, %%m %s\n", n_refused ? "refused" : "taken",
                positional_refused ? "refused" : "taken", extension_refused ? "refused" : "taken");
    return 0;
}

// stderr writes each fwrite at once: a call, long pieces and all, is one,
// also past the 8 kB that glibc's vfprintf gathers for an unbuffered stream.
int long_stderr() {
    const std::string long_text(2000, 'x');
    kolrix::write_colored(stderr, "[lred]" + long_text + "[-]\n");
    kolrix::fprint_colored(stderr, "[lred]%s[-] end\n", ("[b]" + long_text).c_str());
    bool failed = static_cast<bool>(kolrix::last_error());
    const std::string text_20k(20 * 1024, 'x');
    kolrix::fprint(stderr, "[red]%s[-] done\n", text_20k.c_str());
    failed = failed || kolrix::last_error();
    kolrix::fprint_colored(stderr, "[red]%s[-] done\n", text_20k.c_str());
    failed = failed || kolrix::last_error();
    return failed ? 1 : 0;
}

// Runs each call with errno cleared and prints what it reported.
struct ReportedCall {
    const char* name;
    void (*call)();
};
template <std::size_t count>
void report_calls(const ReportedCall (&calls)[count], std::FILE* stream = stdout) {
    std::string report;
    for (const ReportedCall& call : calls) {
        errno = 0;
        call.call();
        const std::error_code error = kolrix::last_error();
        const bool errno_kept = !error || errno == error.value();
        report += std::string(call.name) + ": " + outcome() + (errno_kept ? "" : ", errno differs") + "\n";
    }
    std::fputs(report.c_str(), stream);
}

// Through a volatile, so that the compiler neither sees the null nor warns
// about it.
const char* volatile no_format = nullptr;

// A null format is refused as printf refuses it: EINVAL, errno too, and
// nothing printed. (With an argument, so that a format the compiler cannot
// check passes -Wformat-security.)
int null_format() {
    const ReportedCall calls[] = {
        {"print", [] { kolrix::print(no_format, 0); }},
        {"fprint to stderr", [] { kolrix::fprint(stderr, no_format, 0); }},
        {"print_colored", [] { kolrix::print_colored(no_format, 0); }},
        {"fprint_colored to stderr", [] { kolrix::fprint_colored(stderr, no_format, 0); }},
    };
    report_calls(calls);
    return 0;
}

#if !defined(_WIN32)
void print_colored_lines(int count) {
    for (int i = 0; i < count; ++i) {
        kolrix::print_colored("[lgreen]B %04d[-] plain\n", i);
    }
}

// A printf-style grouping under the stream's own lock, beside a thread that
// prints with kolrix: neither may wait for the other forever.
int grouped(int count) {
    std::thread other(print_colored_lines, count);
    for (int i = 0; i < count; ++i) {
        flockfile(stdout);
        std::printf("A %04d ", i);
        kolrix::print_colored("[lred]grouped[-]\n");
        funlockfile(stdout);
    }
    other.join();
    return 0;
}

// One stream stuck must not hold up another.
int stuck() {
    std::string text(256 * 1024, 'x');
    text += '\n';
    std::thread([&text] { kolrix::write_colored(text); }).detach();
    // Long enough for the write above to fill the pipe and block.
    usleep(300 * 1000);
    kolrix::fprint_colored(stderr, "[lred]stderr[-] while stdout is stuck\n");
    std::fflush(stderr);
    _exit(0);
}

// A child forked while another thread is inside a call prints to stderr.
int forks(int count) {
    std::thread([] {
        for (;;) {
            kolrix::print_colored("[lgreen]%s[-] %d\n", "busy", 42);
        }
    }).detach();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(5);
            kolrix::fprint_colored(stderr, "[lred]child[-] %d\n", i);
            _exit(kolrix::last_error() ? 1 : 0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failures;
        }
    }
    std::fprintf(stderr, "%d of %d children failed\n", failures, count);
    std::fflush(stderr);
    _exit(failures == 0 ? 0 : 1);
}

extern "C" void on_alarm(int) {}

// stdout is a pipe that nobody reads yet: fill it, then print while an
// alarm without SA_RESTART interrupts the blocked write.
// stdout is a pipe that nobody reads yet, filled full; then a call, with
// the pipe left non-blocking (`nonblocking`) or cut by an alarm whose
// handler was installed without SA_RESTART.
int full_pipe(bool nonblocking) {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    char filler[4096];
    std::memset(filler, '.', sizeof filler);
    while (write(STDOUT_FILENO, filler, sizeof filler) > 0) {
    }
    if (!nonblocking) {
        fcntl(STDOUT_FILENO, F_SETFL, flags);
        struct sigaction wake {};
        wake.sa_handler = on_alarm;
        sigemptyset(&wake.sa_mask);
        sigaction(SIGALRM, &wake, nullptr);
        alarm(1);
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    kolrix::print_colored("[lred]%s[-]\n", "lost");
    std::fprintf(stderr, "%s\n", outcome().c_str());
    return 0;
}

// A stream whose write hook logs each write through the library, as a
// program that logs its own I/O might: the hook's calls come while the
// outer call is still formatting.
struct LoggedStream {
    std::FILE* target;  // where the stream's text goes
    std::FILE* side;    // a log besides stderr, a file of its own
};

// The hook's calls so far, in both streams.
int hook_calls = 0;

ssize_t logged_write(void* cookie, const char* bytes, std::size_t size) {
    auto& stream = *static_cast<LoggedStream*>(cookie);
    ++hook_calls;
    // Each hook call has a format of its own: no two calls share one.
    static const char* const codes[] = {"lgreen", "yellow", "lred", "bluebg", "b"};
    char format[64];
    std::snprintf(format, sizeof format, "[%s]write %d:[-] %%zu bytes\n", codes[hook_calls % 5], hook_calls);
    kolrix::fprint(stderr, format, size);
    std::snprintf(format, sizeof format, "%d [%s]%%s[-] %%zu\n", hook_calls, codes[(hook_calls + 2) % 5]);
    kolrix::fprint(stream.side, format, "write", size);
    return static_cast<ssize_t>(std::fwrite(bytes, 1, size, stream.target));
}

// Calls into a logged stream with a 16-byte buffer, so that its hook runs
// many times inside each call, against std::fprintf in their place.
int nested(const char* ours_path, const char* theirs_path, const char* side_path) {
    std::FILE* ours_file = std::fopen(ours_path, "w");
    std::FILE* theirs_file = std::fopen(theirs_path, "w");
    std::FILE* side = std::fopen(side_path, "w");
    if (ours_file == nullptr || theirs_file == nullptr || side == nullptr) {
        return 1;
    }
    LoggedStream ours_log{ours_file, side};
    LoggedStream theirs_log{theirs_file, side};
    cookie_io_functions_t hooks{};
    hooks.write = logged_write;
    std::FILE* ours = fopencookie(&ours_log, "w", hooks);
    std::FILE* theirs = fopencookie(&theirs_log, "w", hooks);
    if (ours == nullptr || theirs == nullptr) {
        return 1;
    }
    char ours_buffer[16];
    char theirs_buffer[16];
    std::setvbuf(ours, ours_buffer, _IOFBF, sizeof ours_buffer);
    std::setvbuf(theirs, theirs_buffer, _IOFBF, sizeof theirs_buffer);
    const std::string long_text(300, 'x');
    int failures = 0;
#define KOLRIX_NESTED(call, colored, plain, ...)  \
    do {                                          \
        call(ours, colored, __VA_ARGS__);         \
        failures += kolrix::last_error() ? 1 : 0; \
        std::fprintf(theirs, plain, __VA_ARGS__); \
    } while (false)
    KOLRIX_NESTED(kolrix::fprint, "[lred]error:[-] %s not found\n", "error: %s not found\n", "notes.txt");
    KOLRIX_NESTED(kolrix::fprint, "[lgreen]%d files[-], %zu bytes, %5.2f%%\n", "%d files, %zu bytes, %5.2f%%\n", 3,
                  long_text.size(), 99.5);
    KOLRIX_NESTED(kolrix::fprint, "[yellow]%s[-] and %s\n", "%s and %s\n", long_text.c_str(), "[1/3]");
    KOLRIX_NESTED(kolrix::fprint, "%c%c [bluebg]%x[-] %ld\n", "%c%c %x %ld\n", 'a', 'b', 255u, -7L);
    // No bracket in the arguments.
    KOLRIX_NESTED(kolrix::fprint_colored, "[b]%s %s[-]\n", "%s %s\n", long_text.c_str(), "plain");
    // A bracket in an argument, printed as typed.
    KOLRIX_NESTED(kolrix::fprint_colored, "[lred]%s[-] %d %s\n", "%s %d %s\n", "[1/3] as typed", 42, long_text.c_str());
#undef KOLRIX_NESTED
    std::fclose(ours);
    std::fclose(theirs);
    std::fclose(ours_file);
    std::fclose(theirs_file);
    std::fclose(side);
    std::printf("%d writes logged, %d calls failed\n", hook_calls, failures);
    return 0;
}

// Opens a terminal (a pty) as stdout; returns its master, or -1.
int terminal_as_stdout() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return -1;
    }
    const char* const name = ptsname(master);
    const int terminal = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (terminal < 0 || dup2(terminal, STDOUT_FILENO) < 0) {
        return -1;
    }
    close(terminal);
    return master;
}

// stdout a terminal that hangs up after one line, errno holding an earlier
// failure: the call that fails tells the stream's own error (EIO, as
// fflush says), and leaves it in errno, never the stale value. Each row runs
// in a child of its own, with a stdout not used before.
int hangup() {
    struct Row {
        const char* name;
        void (*call)();
    };
    const Row rows[] = {
        {"print, no line end", [] { kolrix::print("[red]x"); }},
        {"print, a line end", [] { kolrix::print("[red]x\n"); }},
        {"print, the argument's line end", [] { kolrix::print("[red]%s", "x\n"); }},
        {"print_colored, no line end", [] { kolrix::print_colored("[red]%s", "x"); }},
        {"print_colored, a line end", [] { kolrix::print_colored("[red]%s\n", "x"); }},
        {"print_colored of a bracket, no line end", [] { kolrix::print_colored("[red]%s", "[1/3]"); }},
        {"print_colored of a bracket, a line end", [] { kolrix::print_colored("[red]%s\n", "[1/3]"); }},
        {"write_colored, no line end", [] { kolrix::write_colored("[red]x"); }},
        {"write_colored, a line end", [] { kolrix::write_colored("[red]x\n"); }},
    };
    for (const Row& row : rows) {
        const pid_t child = fork();
        if (child == 0) {
            const int master = terminal_as_stdout();
            if (master < 0) {
                std::fprintf(stderr, "%s: no terminal\n", row.name);
                _exit(1);
            }
            kolrix::recheck_streams();
            // Asked while it is a terminal: the colored way.
            kolrix::print("[green]one\n");
            close(master);
            errno = ENOENT;
            row.call();
            const std::error_code error = kolrix::last_error();
            const bool errno_kept = error && errno == error.value();
            std::fprintf(stderr, "%s: %s%s\n", row.name, outcome().c_str(), errno_kept ? "" : ", errno differs");
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: the child failed\n", row.name);
        }
    }
    return 0;
}

// A background set by the format stops before the line end that an argument
// brings, as before the format's own, so that a terminal scrolling up does
// not fill the next line with it.
int line_end() {
    const std::string long_line = std::string(1100, 'y') + "\n";
    kolrix::print("[bluebg]a%s", "b\n");
    kolrix::print_colored("[bluebg]a%s", "b\n");
    kolrix::print("[bluebg]a%c", '\n');
    kolrix::print_colored("[bluebg]a%c", '\n');
    kolrix::print_colored("[bluebg]a%s", "[1/3]\n");
    kolrix::print("[bluebg]a%s", long_line.c_str());
    kolrix::print_colored("[bluebg]a%s", ("[1/3]" + long_line).c_str());
    kolrix::fprint(stderr, "[bluebg]a%s", "b\n");
    kolrix::fprint_colored(stderr, "[bluebg]a%s", "b\n");
    return kolrix::last_error() ? 1 : 0;
}

// A conversion refused halfway on a terminal prints nothing, so the
// terminal keeps its own colors: stderr's text after it shows in them.
int refused_then_stderr() {
    std::setlocale(LC_ALL, "C");
    kolrix::print("[lred]before %ls after\n", L"G\u00f6del");
    std::fputs("stderr after a refused %ls\n", stderr);
    return 0;
}

// %m prints the caller's errno, also in a call that first asks whether its
// stream is a terminal, which sets errno where it is not.
int errno_first() {
    errno = ENOENT;
    kolrix::print_colored("[lred]%m[-]\n");
    errno = ENOENT;
    kolrix::fprint_colored(stderr, "[lred]%m[-]\n");
    kolrix::recheck_streams();
    errno = ENOENT;
    kolrix::print_colored("%m after recheck_streams()\n");
    return kolrix::last_error() ? 1 : 0;
}

// Lines of over 1 kB into one stream: each call's long piece is handed over
// from where it lies, by an fwrite of its own, between the call's others.
void print_long_lines(std::FILE* stream, char name, int count) {
    const std::string text = "[1/3] " + std::string(1100, 'x');
    for (int i = 0; i < count; ++i) {
        kolrix::fprint_colored(stream, "[lred]%c %04d[-] %s\n", name, i, text.c_str());
    }
}

int long_threads(const char* path, int count) {
    std::FILE* stream = std::fopen(path, "w");
    if (stream == nullptr) {
        return 1;
    }
    std::thread other(print_long_lines, stream, 'B', count);
    print_long_lines(stream, 'A', count);
    other.join();
    return std::fclose(stream) == 0 ? 0 : 1;
}

// Keeps the size of each write that a stream makes.
ssize_t record_write(void* cookie, const char*, std::size_t size) {
    auto& sizes = *static_cast<std::string*>(cookie);
    sizes += (sizes.empty() ? "" : " ") + std::to_string(size);
    return static_cast<ssize_t>(size);
}

// The sizes of the writes that `call` makes on an unbuffered stream.
template <typename Call>
std::string writes_of(Call call) {
    std::string sizes;
    cookie_io_functions_t hooks{};
    hooks.write = record_write;
    std::FILE* stream = fopencookie(&sizes, "w", hooks);
    if (stream == nullptr) {
        return "no stream";
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    call(stream);
    std::fclose(stream);
    return sizes;
}

// Where a call's writes fall on a stream that the program made unbuffered:
// a piece of an argument or a text of 1 kB or more is handed to the stream
// from where it lies, by an fwrite of its own, its line end too (no color
// on such a stream holds it back); shorter ones are gathered with the rest
// of the call.
int boundaries() {
    const std::string bracket = "[1/3]";
    const std::string x1023(1023, 'x');
    const std::string x1024(1024, 'x');
    const std::string x1025(1025, 'x');
    std::string short_pieces;
    for (int i = 0; i < 10; ++i) {
        short_pieces += bracket + std::string(1000, 'x');
    }
    struct Row {
        const char* name;
        std::string writes;
    };
    const Row rows[] = {
        {"a piece of 1023",
         writes_of([&](std::FILE* s) { kolrix::fprint_colored(s, "[lred]<%s>[-]\n", (x1023 + bracket).c_str()); })},
        {"a piece of 1024",
         writes_of([&](std::FILE* s) { kolrix::fprint_colored(s, "[lred]<%s>[-]\n", (x1024 + bracket).c_str()); })},
        {"a piece of 1025",
         writes_of([&](std::FILE* s) { kolrix::fprint_colored(s, "[lred]<%s>[-]\n", (x1025 + bracket).c_str()); })},
        {"a piece of 1024 that ends a line",
         writes_of([&](std::FILE* s) { kolrix::fprint_colored(s, "[lred]<%s", (bracket + x1023 + "\n").c_str()); })},
        {"pieces of 1000", writes_of([&](std::FILE* s) { kolrix::fprint_colored(s, "<%s>\n", short_pieces.c_str()); })},
        {"write_colored", writes_of([&](std::FILE* s) { kolrix::write_colored(s, "[lred]<" + x1024 + ">[-]\n"); })},
        {"print", writes_of([&](std::FILE* s) { kolrix::fprint(s, "[lred]<%s>[-]\n", x1024.c_str()); })},
    };
    for (const Row& row : rows) {
        std::printf("%s: %s\n", row.name, row.writes.c_str());
    }
    return 0;
}

// Through a volatile, so that the compiler does not refuse it first.
volatile int int_min = INT_MIN;

// A '*' width of INT_MIN is refused (EOVERFLOW), as glibc refuses it, but
// before anything is written: what each call reported goes to stderr.
int overflow() {
    const ReportedCall calls[] = {
        {"print", [] { kolrix::print("%*d|\n", int_min, 5); }},
        {"print_colored", [] { kolrix::print_colored("%*d|\n", int_min, 5); }},
    };
    report_calls(calls, stderr);
    return 0;
}

// A plain %s of a null pointer prints what printf prints for it, whichever
// way the call formats.
int null_string() {
    // Through a volatile, so that the compiler neither sees the null nor
    // turns printf into puts.
    const char* volatile none = nullptr;
    const char* const text = none;
    std::printf("printf: %s|\n", text);
    kolrix::print("print: %s|\n", text);
    kolrix::print_colored("print_colored: %s|\n", text);
    kolrix::print_colored("print_colored of a bracket: %s|%s\n", text, "[1/3]");
    kolrix::fprint(stderr, "fprint to stderr: %s|\n", text);
    kolrix::fprint_colored(stderr, "fprint_colored to stderr: %s|\n", text);
    return kolrix::last_error() ? 1 : 0;
}

// The ' flag groups digits as the user's locale has them, whichever way the
// call formats: through kolrix into one file, std::fprintf into another.
int grouping(const char* kolrix_path, const char* printf_path) {
    std::setlocale(LC_ALL, "");
    std::FILE* ours = std::fopen(kolrix_path, "w");
    std::FILE* theirs = std::fopen(printf_path, "w");
    if (ours == nullptr || theirs == nullptr) {
        return 1;
    }
    int failures = 0;
#define KOLRIX_GROUPED(call, ...)                 \
    do {                                          \
        call(ours, __VA_ARGS__);                  \
        failures += kolrix::last_error() ? 1 : 0; \
        std::fprintf(theirs, __VA_ARGS__);        \
    } while (false)
    KOLRIX_GROUPED(kolrix::fprint, "%'d %'i %'u %'ld\n", 1234567, -7654321, 4000000000u, 1234567890L);
    KOLRIX_GROUPED(kolrix::fprint, "%'.2f %'14d| %'-14d|\n", 1234567.891, 12345678, 12345678);
    KOLRIX_GROUPED(kolrix::fprint_colored, "%'d %'.1f\n", 1234567, 7654321.5);
    KOLRIX_GROUPED(kolrix::fprint_colored, "%s %'d %'.1f\n", "[1/3]", 1234567, 7654321.5);
    KOLRIX_GROUPED(kolrix::fprint, "%'*d|\n", 14, 1234567);
#undef KOLRIX_GROUPED
    std::fclose(ours);
    std::fclose(theirs);
    return failures;
}
#endif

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
    const std::string mode = argc >= 2 ? argv[1] : "";
    const int number = argc >= 3 ? std::atoi(argv[2]) : 0;
    if (mode == "threads") {
        threads(number);
        return 0;
    }
    if (mode == "file" && argc == 3) {
        return file(argv[2]);
    }
    if (mode == "reopen" && argc == 3) {
        return reopen(argv[2]);
    }
    if (mode == "errors" && argc == 3) {
        return errors(argv[2]);
    }
    if (mode == "formats") {
        return formats();
    }
    if (mode == "refused") {
        return refused();
    }
    if (mode == "then-stderr") {
        return then_stderr();
    }
    if (mode == "full-buffer") {
        return full_buffer();
    }
    if (mode == "data") {
        return data();
    }
    if (mode == "same" && argc == 6) {
        return same(argv[2], argv[3], argv[4], argv[5]);
    }
    if (mode == "pieces") {
        return pieces();
    }
    if (mode == "rejected") {
        return rejected();
    }
    if (mode == "long-stderr") {
        return long_stderr();
    }
    if (mode == "null-format") {
        return null_format();
    }
#if !defined(_WIN32)
    if (mode == "grouped") {
        return grouped(number);
    }
    if (mode == "stuck") {
        return stuck();
    }
    if (mode == "fork") {
        return forks(number);
    }
    if (mode == "interrupted" || mode == "nonblocking") {
        return full_pipe(mode == "nonblocking");
    }
    if (mode == "nested" && argc == 5) {
        return nested(argv[2], argv[3], argv[4]);
    }
    if (mode == "hangup") {
        return hangup();
    }
    if (mode == "line-end") {
        return line_end();
    }
    if (mode == "refused-then-stderr") {
        return refused_then_stderr();
    }
    if (mode == "errno") {
        return errno_first();
    }
    if (mode == "long-threads" && argc == 4) {
        return long_threads(argv[2], std::atoi(argv[3]));
    }
    if (mode == "boundaries") {
        return boundaries();
    }
    if (mode == "overflow") {
        return overflow();
    }
    if (mode == "null-string") {
        return null_string();
    }
    if (mode == "grouping" && argc == 4) {
        return grouping(argv[2], argv[3]);
    }
#endif
    show();
    return 0;
}
