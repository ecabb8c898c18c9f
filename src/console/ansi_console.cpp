#include "console/ansi_console.h"

namespace kolrix {
namespace {

// The console orders a color's bits blue, green, red; ANSI orders them red,
// green, blue.
constexpr int ansi_color(int index) {
    return ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2);
}

// The SGR parameter that shows `color` (an index, or below 0 for the
// terminal's default) on the channel numbered from `base`: 30 for the
// foreground, 40 for the background.
int sgr_parameter(int color, int base) {
    if (color < 0) {
        return base + 9;
    }
    return (color & 8 ? base + 60 : base) + ansi_color(color & 7);
}

// What a channel should show after a change: `value` is its new nibble,
// `old` the one it replaces, `start` the start-up one, `shown` what the
// terminal shows now; `explicitly_set` tells whether the change named this
// channel's color.
int shown_after(int value, int old, int start, int shown, Change change, bool explicitly_set) {
    if (change == Change::whole) {
        return value == start ? -1 : value;
    }
    if (explicitly_set || value != old) {
        return value;
    }
    return shown;
}

char* append_number(char* out, int number) {
    if (number >= 100) {
        *out++ = static_cast<char>('0' + number / 100);
    }
    *out++ = static_cast<char>('0' + number / 10 % 10);
    *out++ = static_cast<char>('0' + number % 10);
    return out;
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
        end = append_number(end, sgr_parameter(foreground, 30));
    }
    if (background != shown_background_) {
        if (end != sequence + 2) {
            *end++ = ';';
        }
        end = append_number(end, sgr_parameter(background, 40));
    }
    if (end != sequence + 2) {
        *end++ = 'm';
        output_.append(sequence, static_cast<std::size_t>(end - sequence));
    }
    shown_foreground_ = foreground;
    shown_background_ = background;
    return true;
}

bool AnsiConsole::write(const char* bytes, std::size_t size) {
    output_.append(bytes, size);
    return true;
}

}  // namespace kolrix
