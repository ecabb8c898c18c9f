/*
 * Looks a format up in a small per-thread table and, on a miss, plans it, rewrites it through the
 * scratch console and stores both results in the next slot. Formats with an invalid plan or a
 * failed rewrite return before the store, so they are never kept.
 */
#include "library/ready_formats.h"

#include <cstring>

#include "printer/print_colored.h"

namespace kolrix::detail {
namespace {

struct KeptFormat {
    bool filled;
    bool terminal;
    bool colored;
    std::size_t format_size;
    FormatPlan plan;
    char format[192];
    char rewritten[384];
};

// Plain data, set up without code at each thread's start: no constructor,
// no destructor, nothing to register.
struct KeptFormats {
    static constexpr std::size_t count = 4;
    KeptFormat formats[count];
    std::size_t next;
};
thread_local KeptFormats kept;

// Rewrites `format` into `console`, ending it with a zero byte.
void rewrite(const char* format, AnsiConsole& console) {
    write_colored(console, format);
    console.restore_before_line_end();
    console.write("", 1);
}

}  // namespace

ReadyFormat ready_format(const char* format, bool terminal, AnsiConsole& scratch) {
    for (const KeptFormat& found : kept.formats) {
        // Comparing one byte past the kept length takes in the zero byte, so a longer format that
        // merely begins the same does not match.
        if (found.filled && found.terminal == terminal &&
            std::strncmp(found.format, format, found.format_size + 1) == 0) {
            return {found.plan, found.rewritten, found.colored};
        }
    }
    ReadyFormat ready;
    ready.plan = plan_format(format);
    if (!ready.plan.valid) {
        return ready;
    }
    rewrite(format, scratch);
    if (scratch.out_of_memory()) {
        ready.plan.valid = false;
        ready.out_of_memory = true;
        return ready;
    }
    ready.rewritten = scratch.output().data();
    ready.colored = scratch.colored();

    const std::size_t size = std::strlen(format);
    KeptFormat& keep = kept.formats[kept.next];
    // The format's size excludes its zero byte, hence '<' (191 characters fit in 192 bytes); the
    // rewritten size includes it, hence '<='.
    if (size < sizeof keep.format && scratch.output().size() <= sizeof keep.rewritten) {
        // Slots are reused in turn, 3 being followed by 0.
        kept.next = (kept.next + 1) % KeptFormats::count;
        keep.filled = true;
        keep.terminal = terminal;
        keep.colored = ready.colored;
        keep.format_size = size;
        keep.plan = ready.plan;
        std::memcpy(keep.format, format, size + 1);
        std::memcpy(keep.rewritten, scratch.output().data(), scratch.output().size());
        // The result now points into the slot, which the fourth format kept after this one
        // overwrites.
        ready.rewritten = keep.rewritten;
    }
    return ready;
}

}  // namespace kolrix::detail
