#include "console/ansi_console.h"

#include <cstring>

namespace kolrix::detail {
namespace {

// The SGR parameters that show each color index, ANSI's red-green-blue order
// taken into account, and in the last slot the one that gives the terminal's
// own color back.
constexpr std::size_t default_slot = 16;
constexpr const char* foreground_parameters[default_slot + 1] = {
    "30", "34", "32", "36", "31", "35", "33", "37", "90", "94", "92", "96", "91", "95", "93", "97", "39",
};
constexpr const char* background_parameters[default_slot + 1] = {
    "40", "44", "42", "46", "41", "45", "43", "47", "100", "104", "102", "106", "101", "105", "103", "107", "49",
};

// Appends the parameter for `color` (an index, or the terminal's default) from
// one of the tables above.
char* append_parameter(char* out, const char* const (&parameters)[default_slot + 1], int color) {
    const std::size_t slot = color == AnsiConsole::terminal_default ? default_slot : static_cast<std::size_t>(color);
    for (const char* in = parameters[slot]; *in != '\0'; ++in) {
        *out++ = *in;
    }
    return out;
}

// What a channel should show after a change: `value` is its new nibble,
// `old` the one it replaces, `start` the start-up one, `shown` what the
// terminal shows now; `explicitly_set` tells whether the change named this
// channel's color.
int shown_after(int value, int old, int start, int shown, Change change, bool explicitly_set) {
    if (change == Change::whole) {
        return value == start ? AnsiConsole::terminal_default : value;
    }
    if (explicitly_set || value != old) {
        return value;
    }
    return shown;
}

}  // namespace

bool AnsiConsole::read_attributes(Attributes& word) {
    if (!attached_) {
        return false;
    }
    word = word_;
    return true;
}

bool AnsiConsole::apply_attributes(Attributes word, Change change) {
    if (!attached_) {
        return false;
    }
    const int foreground = shown_after(word & 0x0F, word_ & 0x0F, start_attributes & 0x0F, shown_foreground_, change,
                                       change == Change::foreground);
    const int background = shown_after(word >> 4 & 0x0F, word_ >> 4 & 0x0F, start_attributes >> 4 & 0x0F,
                                       shown_background_, change, change == Change::background);
    word_ = word;

    // At most "\x1b[97;107m".
    char sequence[16] = {'\x1b', '['};
    char* end = sequence + 2;
    if (foreground != shown_foreground_) {
        end = append_parameter(end, foreground_parameters, foreground);
    }
    if (background != shown_background_) {
        if (end != sequence + 2) {
            *end++ = ';';
        }
        end = append_parameter(end, background_parameters, background);
    }
    if (end != sequence + 2) {
        *end++ = 'm';
        last_sequence_at_ = output_.size();
        last_sequence_size_ = static_cast<std::size_t>(end - sequence);
        output_.append(sequence, last_sequence_size_);
        colored_ = true;
    }
    shown_foreground_ = foreground;
    shown_background_ = background;
    return true;
}

void AnsiConsole::restore_before_line_end() {
    const std::size_t size = output_.size();
    if (last_sequence_size_ == 0 || last_sequence_at_ == 0 || last_sequence_at_ + last_sequence_size_ != size) {
        return;
    }
    char* const line_end = output_.data() + last_sequence_at_ - 1;
    if (*line_end != '\n') {
        return;
    }
    // Rotate "\n<sequence>" into "<sequence>\n".
    std::memmove(line_end, line_end + 1, last_sequence_size_);
    line_end[last_sequence_size_] = '\n';
    last_sequence_at_ -= 1;
}

}  // namespace kolrix::detail
