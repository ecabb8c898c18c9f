#include "front/echo.h"

#include <cstring>

#include "printer/code_scanner.h"

namespace kolrix::detail {

AssembledText assemble_text(int argc, const char* const* argv, std::string_view line_end) {
    std::size_t size = line_end.size();
    for (int i = 1; i < argc; ++i) {
        size += std::strlen(argv[i]) + 1;
    }
    AssembledText assembled{std::string(), 0};
    std::string& text = assembled.text;
    text.reserve(size);
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    if (!text.empty() && text[0] == '>') {
        assembled.skip = 1;
    } else {
        text += line_end;
    }
    return assembled;
}

void echo_arguments(Console& console, int argc, const char* const* argv, std::string_view line_end) {
    const AssembledText assembled = assemble_text(argc, argv, line_end);
    // The text is printed as it is, never used as a format: every '%' prints
    // as typed, and no formatting pass runs over a text that can be megabytes.
    paint_text(console, assembled.printed());
}

}  // namespace kolrix::detail
