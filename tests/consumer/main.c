/* The C twin of main.cpp: a program in C that uses libkolrix through its
 * installed header alone, with the calls for C. Each mode that both have
 * prints what main.cpp prints, so that the tests hold both to the same
 * expectations.
 *
 *   c_consumer              a few lines to stdout and stderr, mixed with
 *                           printf
 *   c_consumer file PATH    prints to a file of its own
 *   c_consumer errors PATH  prints to stdout, then to stderr and to PATH (a
 *                           full device), and reports what kolrix_last_error()
 *                           said after each
 *   c_consumer refused      a conversion the C library refuses
 *   c_consumer data         print and fprint with arguments that look like
 *                           codes
 *   c_consumer rejected     print with %n, a positional argument and %m
 *   c_consumer null-format  each formatting call with a null format
 *   c_consumer errno        %m as the first call to a redirected stream
 *   c_consumer long-stderr  two long colored calls to stderr, then two of
 *                           20 kB
 * The C calls alone:
 *   c_consumer wrapper      a wrapper that takes `...` and prints its
 *                           va_list twice, through each v call
 *   c_consumer bytes        kolrix_write_colored of a text with zero bytes,
 *                           and of a null text (errno as printf leaves it)
 */
#include <kolrix/kolrix.h>

#include <errno.h>
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void show(void) {
    printf("printf first, ");
    kolrix_print_colored("[lgreen]then %s[-] in its colors\n", "kolrix");
    kolrix_fprint_colored(stderr, "[lred]error:[-] %d%% to stderr\n", 100);
    const char text[] = "[yellow]100% as typed [RED]\n";
    kolrix_write_colored(stdout, text, sizeof text - 1);
    printf("and printf after\n");
}

static int file(const char* path) {
    FILE* stream = fopen(path, "w");
    if (stream == NULL) {
        return 1;
    }
    kolrix_fprint_colored(stream, "[lred]plain[-] in a file, %s\n", "formatted");
    const char text[] = "[bluebg]100% as typed\n";
    kolrix_write_colored(stream, text, sizeof text - 1);
    const int written = kolrix_last_error() == 0;
    fclose(stream);
    return written ? 0 : 1;
}

/* What kolrix_last_error() says: "ok" or the system's words. */
static const char* outcome(void) {
    const int error = kolrix_last_error();
    return error != 0 ? strerror(error) : "ok";
}

/* As main.cpp's: a call fails when a write of the same text fails, and
 * fflush and ferror tell as they do for printf. */
static int errors(const char* full) {
    const int fputs_failed = fputs("fputs\n", stdout) < 0;
    kolrix_print_colored("[red]%s\n", "kolrix");
    const int kolrix_failed = kolrix_last_error() != 0;
    fflush(stdout);
    const int flagged = ferror(stdout) != 0;
    kolrix_fprint_colored(stderr, "[green]to stderr\n");
    char on_stderr[128];
    snprintf(on_stderr, sizeof on_stderr, "%s", outcome());
    char own[128] = "cannot open it";
    FILE* stream = fopen(full, "w");
    if (stream != NULL) {
        setvbuf(stream, NULL, _IONBF, 0);
        const char text[] = "[lred]to a stream of its own\n";
        kolrix_write_colored(stream, text, sizeof text - 1);
        snprintf(own, sizeof own, "%s", outcome());
        fclose(stream);
    }
    fprintf(stderr, "stdout: %s, error flag: %s; stderr: %s; unbuffered stream: %s\n",
            fputs_failed == kolrix_failed ? "as fputs"
            : kolrix_failed               ? "kolrix failed alone"
                                          : "fputs failed alone",
            flagged ? "yes" : "no", on_stderr, own);
    return 0;
}

static int refused(void) {
    setlocale(LC_ALL, "C");
    char probe[16];
    const int printf_refuses = snprintf(probe, sizeof probe, "%ls", L"G\u00f6del") < 0;
    kolrix_print_colored("[lred]before %ls after\n", L"G\u00f6del");
    const int kolrix_refused = kolrix_last_error() == EILSEQ;
    printf("%s\n", printf_refuses != kolrix_refused ? "not as printf"
                   : kolrix_refused                 ? "refused, as printf"
                                                    : "printed, as printf");
    return 0;
}

static int data(void) {
    kolrix_print("[lgreen]file[-] %s, user %s, %c%s\n", "[s] season 2.mkv", "[-]", '[', "[draft][d] plan.odt");
    kolrix_fprint(stderr, "[lred]error:[-] %s not found [%d/%d] %s\n", "notes[b].txt", 1, 3, "[red");
    kolrix_print("[%s] 100%% [h]%s]\n", "b", "[");
    return kolrix_last_error() != 0;
}

/* Formats that the compiler would refuse in ISO C (%n with its check, %1$s,
 * %m) are given through a variable, and always with an argument, which clang
 * asks of a format that is no literal (-Wformat-security), as of printf's. */
static const char* volatile n_format = "[lred]%s%n\n";
static const char* volatile positional_format = "%1$s\n";
static const char* volatile m_format = "%m\n";
static const char* volatile m_colored_format = "[lred]%m[-]\n";
static const char* volatile m_after_format = "%m after recheck_streams()\n";

static int rejected(void) {
    int count = 0;
    kolrix_print(n_format, "written", &count);
    const int n_refused = kolrix_last_error() == EINVAL && count == 0;
    kolrix_print(positional_format, "positional");
    const int positional_refused = kolrix_last_error() == EINVAL;
    kolrix_print(m_format, 0);
    const int extension_refused = kolrix_last_error() == EINVAL;
    printf("%%n %s, positional %s, %%m %s\n", n_refused ? "refused" : "taken", positional_refused ? "refused" : "taken",
           extension_refused ? "refused" : "taken");
    return 0;
}

/* Runs a call with errno cleared and appends what it reported. */
static void report(char* text, size_t room, const char* name) {
    const int error = kolrix_last_error();
    const int errno_kept = error == 0 || errno == error;
    const size_t used = strlen(text);
    snprintf(text + used, room - used, "%s: %s%s\n", name, outcome(), errno_kept ? "" : ", errno differs");
}

static const char* volatile no_format = NULL;

static int null_format(void) {
    char text[512] = "";
    errno = 0;
    kolrix_print(no_format, 0);
    report(text, sizeof text, "print");
    errno = 0;
    kolrix_fprint(stderr, no_format, 0);
    report(text, sizeof text, "fprint to stderr");
    errno = 0;
    kolrix_print_colored(no_format, 0);
    report(text, sizeof text, "print_colored");
    errno = 0;
    kolrix_fprint_colored(stderr, no_format, 0);
    report(text, sizeof text, "fprint_colored to stderr");
    fputs(text, stdout);
    return 0;
}

static int errno_first(void) {
    errno = ENOENT;
    kolrix_print_colored(m_colored_format, 0);
    errno = ENOENT;
    kolrix_fprint_colored(stderr, m_colored_format, 0);
    kolrix_recheck_streams();
    errno = ENOENT;
    kolrix_print_colored(m_after_format, 0);
    return kolrix_last_error() != 0;
}

static int long_stderr(void) {
    char* const text = malloc(20 * 1024 + 8);
    if (text == NULL) {
        return 1;
    }
    /* "[lred]", 2000 x, "[-]\n" */
    strcpy(text, "[lred]");
    memset(text + 6, 'x', 2000);
    strcpy(text + 2006, "[-]\n");
    kolrix_write_colored(stderr, text, strlen(text));
    /* "[b]" and 2000 x */
    strcpy(text, "[b]");
    memset(text + 3, 'x', 2000);
    text[2003] = '\0';
    kolrix_fprint_colored(stderr, "[lred]%s[-] end\n", text);
    int failed = kolrix_last_error() != 0;
    memset(text, 'x', 20 * 1024);
    text[20 * 1024] = '\0';
    kolrix_fprint(stderr, "[red]%s[-] done\n", text);
    failed = failed || kolrix_last_error() != 0;
    kolrix_fprint_colored(stderr, "[red]%s[-] done\n", text);
    failed = failed || kolrix_last_error() != 0;
    free(text);
    return failed;
}

/* A wrapper as a program writes one: its own prefix, then its arguments
 * printed twice, to stdout colored and to stderr plain, through a copy. */
static void say_twice(const char* format, ...) KOLRIX_CHECK_PRINTF(1, 2);
static void say_twice(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    kolrix_print("[lgreen]ok:[-] ");
    kolrix_vprint(format, arguments);
    kolrix_vfprint(stderr, format, again);
    va_end(again);
    va_end(arguments);
}

static void colored_twice(const char* format, ...) KOLRIX_CHECK_PRINTF(1, 2);
static void colored_twice(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    kolrix_vprint_colored(format, arguments);
    kolrix_vfprint_colored(stderr, format, again);
    va_end(again);
    va_end(arguments);
}

static int wrapper(void) {
    say_twice("%s, %d%% [%s]\n", "[b]built", 100, "1/3");
    colored_twice("%s, %d%%\n", "[b]built", 100);
    return kolrix_last_error() != 0;
}

static int bytes(void) {
    const char text[] = "[lred]a\0b[-]\n";
    kolrix_write_colored(stdout, text, sizeof text - 1);
    kolrix_write_colored(stdout, NULL, 0);
    const int empty = kolrix_last_error();
    errno = 0;
    kolrix_write_colored(stdout, NULL, 1);
    const int refused = kolrix_last_error();
    const int errno_kept = errno == refused;
    printf("null text: %s; null text of a byte: %s%s\n", empty == 0 ? "ok" : strerror(empty),
           refused == 0 ? "ok" : strerror(refused), errno_kept ? "" : ", errno differs");
    return 0;
}

int main(int argc, char** argv) {
    const char* const mode = argc >= 2 ? argv[1] : "";
    if (argc == 1) {
        show();
        return 0;
    }
    if (strcmp(mode, "file") == 0 && argc == 3) {
        return file(argv[2]);
    }
    if (strcmp(mode, "errors") == 0 && argc == 3) {
        return errors(argv[2]);
    }
    if (strcmp(mode, "refused") == 0) {
        return refused();
    }
    if (strcmp(mode, "data") == 0) {
        return data();
    }
    if (strcmp(mode, "rejected") == 0) {
        return rejected();
    }
    if (strcmp(mode, "null-format") == 0) {
        return null_format();
    }
    if (strcmp(mode, "errno") == 0) {
        return errno_first();
    }
    if (strcmp(mode, "long-stderr") == 0) {
        return long_stderr();
    }
    if (strcmp(mode, "wrapper") == 0) {
        return wrapper();
    }
    if (strcmp(mode, "bytes") == 0) {
        return bytes();
    }
    fputs("unknown mode\n", stderr);
    return 2;
}
