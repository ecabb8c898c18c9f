#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "console/standard_console_posix.h"

namespace kolrix::detail {
namespace {

// The signals that end a run from outside: Ctrl+C, a supervisor's stop, a
// closed session, Ctrl+\.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set while colors may be showing on the terminal: from the start of a
// colored write until its last byte, the final restore, is out.
volatile std::sig_atomic_t restore_pending = 0;
// The terminal that the restore goes to.
volatile std::sig_atomic_t restore_descriptor = STDOUT_FILENO;
// Set once the wait for a terminal that takes nothing has run out.
volatile std::sig_atomic_t gave_up_waiting = 0;

// How long an ending signal waits for the terminal to take the restore.
constexpr unsigned restore_wait_seconds = 1;

// The signal handlers are C functions with internal linkage: no name of
// ours lands among a program's global symbols.
extern "C" {
static void stop_waiting(int) {
    gave_up_waiting = 1;
    // Again, in case the write it should interrupt had not begun yet.
    alarm(restore_wait_seconds);
}
}

// Waits until `descriptor` can take more, for one left non-blocking. False
// when the wait was interrupted or failed.
bool wait_for_room(int descriptor) {
    pollfd output{descriptor, POLLOUT, 0};
    return poll(&output, 1, -1) >= 0;
}

// Never set: for a write that waits as long as the output needs.
volatile std::sig_atomic_t never_give_up = 0;

// Writes all of `bytes`; 0, or the error number of the write that failed. A
// write can be taken in part (a signal, a full pipe): the loop goes on where
// it stopped. A descriptor left non-blocking by whoever opened it is waited
// for. It stops early once `gave_up` is set. Async-signal-safe.
int write_all(int descriptor, const char* bytes, std::size_t size,
              const volatile std::sig_atomic_t& gave_up = never_give_up) {
    while (size > 0 && gave_up == 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_for_room(descriptor) && errno != EINTR) {
                return errno;
            }
        } else {
            return written < 0 ? errno : EIO;
        }
    }
    return size == 0 ? 0 : EINTR;
}

// Ends the run the way `signal_number` asks, after giving the terminal its own
// colors back. Only async-signal-safe calls: the write may have been cut
// anywhere, even inside an escape sequence, and a terminal drops an
// unfinished sequence when the next one starts with ESC.
extern "C" {
static void restore_then_end(int signal_number) {
    if (restore_pending != 0) {
        // A terminal that takes nothing (paused, gone) must not keep the
        // process alive: an alarm interrupts the wait after a second, and
        // again every second until the handler has given up. The signal
        // mask is inherited across exec, so SIGALRM may arrive blocked.
        struct sigaction wake {};
        wake.sa_handler = stop_waiting;
        sigemptyset(&wake.sa_mask);
        sigaction(SIGALRM, &wake, nullptr);
        sigset_t alarm_only;
        sigemptyset(&alarm_only);
        sigaddset(&alarm_only, SIGALRM);
        sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
        alarm(restore_wait_seconds);
        write_all(restore_descriptor, AnsiConsole::restore_sequence, sizeof AnsiConsole::restore_sequence - 1,
                  gave_up_waiting);
    }
    // The handler was installed with SA_RESETHAND and SA_NODEFER: the signal
    // now has its default action and is not blocked, so this ends the process.
    raise(signal_number);
}
}

// Catches the ending signals, except those the parent ignores: a run started
// in the background by a shell keeps ignoring Ctrl+C.
void catch_ending_signals() {
    struct sigaction restore {};
    restore.sa_handler = restore_then_end;
    restore.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&restore.sa_mask);
    for (const int other : ending_signals) {
        sigaddset(&restore.sa_mask, other);
    }
    for (const int signal_number : ending_signals) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            // While this handler runs, the other ending signals wait; the same
            // one again ends the process at once.
            sigdelset(&restore.sa_mask, signal_number);
            sigaction(signal_number, &restore, nullptr);
            sigaddset(&restore.sa_mask, signal_number);
        }
    }
}

int descriptor_of(StandardStream stream) {
    return stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool is_terminal(StandardStream stream) {
    return isatty(descriptor_of(stream)) == 1;
}

StandardConsole::StandardConsole(StandardStream stream, bool terminal)
    : AnsiConsole(terminal), descriptor_(descriptor_of(stream)) {}

bool StandardConsole::flush() {
    if (output_.failed()) {
        // Part of the text is missing: say so rather than print the rest.
        error_ = ENOMEM;
        clear_output();
        return false;
    }
    if (restore_on_interrupt_ && colored()) {
        restore_descriptor = descriptor_;
        restore_pending = 1;
        catch_ending_signals();
    }
    error_ = write_all(descriptor_, output_.data(), output_.size());
    restore_pending = 0;
    clear_output();
    return error_ == 0;
}

void StandardConsole::report_error(const char* prefix) const {
    std::string line = prefix;
    line += std::strerror(error_);
    line += '\n';
    write_all(STDERR_FILENO, line.data(), line.size());
}

}  // namespace kolrix::detail
