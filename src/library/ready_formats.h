// Formats made ready for the C library, and kept for the next call.
#pragma once

#include "console/ansi_console.h"
#include "printer/print_format.h"

namespace kolrix::detail {

// A format as print and print_colored hand it to the C library.
struct ReadyFormat {
    FormatPlan plan;
    // The format with its codes turned into escape sequences (or left out,
    // for plain output), the final restore before a trailing line end, and a
    // zero byte; only when plan.valid.
    const char* rewritten = nullptr;
    // Whether `rewritten` holds escape sequences.
    bool colored = false;
    // Memory ran out while the format was rewritten: plan.valid is false.
    bool out_of_memory = false;
};

// `format` made ready for a terminal or for plain output. A program prints
// with the same few formats over and over, so the calling thread keeps its
// last few, found again by their text (never by their address alone, which
// a buffer may reuse): then a call reads its format no more. A format too
// long to keep is made ready in `scratch`, which must outlive the result.
ReadyFormat ready_format(const char* format, bool terminal, AnsiConsole& scratch);

}  // namespace kolrix::detail
