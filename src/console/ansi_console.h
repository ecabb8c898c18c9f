// A console emulated on an ANSI terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/inline_buffer.h"

namespace kolrix::detail {

// Keeps an attribute word of its own that starts at 0x07 and stands for the
// terminal's own colors. Every change of the word becomes one SGR escape
// sequence; text and sequences collect in one buffer, in the order they came,
// so that the owner can send the whole run to the terminal at once.
//
// An explicit color (a foreground or background code) is always sent as that
// color, light grey and black included. Putting a whole word back sends a
// nibble that equals the start-up one as the terminal's default color (SGR 39
// or 49), so the user's own theme returns exactly as it was; after a line
// end, `resumed` sends again exactly what was shown before it.
//
// A detached console (no terminal behind it) fails every attribute operation
// but still takes the text, which then reaches the output unchanged.
class AnsiConsole : public Console {
public:
    static constexpr Attributes start_attributes = 0x07;
    // Gives both channels the terminal's own colors back at once.
    static constexpr char restore_sequence[] = "\x1b[39;49m";

    explicit AnsiConsole(bool attached) : attached_(attached) {}

    bool read_attributes(Attributes& word) override;
    bool apply_attributes(Attributes word, Change change) override;
    bool write(const char* bytes, std::size_t size) override {
        output_.append(bytes, size);
        return true;
    }

    // Everything written so far, escape sequences included.
    std::string_view output() const { return output_.view(); }
    // Whether a terminal is behind it, so that codes turn into escape
    // sequences.
    bool attached() const { return attached_; }
    // Whether any escape sequence went into the output.
    bool colored() const { return colored_; }
    // Whether memory ran out, so that the output lacks some of what was written.
    bool out_of_memory() const { return output_.failed(); }

protected:
    // Empties the output, once its owner has sent it on.
    void clear_output() { output_.clear(); }

    ByteBuffer output_;

private:
    // What a color channel shows: a color index, or the terminal's own color.
    static constexpr std::uint8_t terminal_default = 16;

    void show(std::uint8_t foreground, std::uint8_t background);

    bool attached_;
    bool colored_ = false;
    Attributes word_ = start_attributes;
    std::uint8_t shown_foreground_ = terminal_default;
    std::uint8_t shown_background_ = terminal_default;
    // What was shown before the last line end.
    std::uint8_t foreground_before_line_end_ = terminal_default;
    std::uint8_t background_before_line_end_ = terminal_default;
};

// Defined here, inline: on a final console type (the library's format
// pattern) a code's escape sequence is then built in place.

// The SGR parameters that show each color index, ANSI's red-green-blue order
// taken into account, and in the last slot the one that gives the terminal's
// own color back. Each is copied whole, padding included, and its length
// told apart: a fixed-size copy costs less than a loop over the characters.
inline constexpr char ansi_foreground_parameters[17][2] = {
    {'3', '0'}, {'3', '4'}, {'3', '2'}, {'3', '6'}, {'3', '1'}, {'3', '5'}, {'3', '3'}, {'3', '7'}, {'9', '0'},
    {'9', '4'}, {'9', '2'}, {'9', '6'}, {'9', '1'}, {'9', '5'}, {'9', '3'}, {'9', '7'}, {'3', '9'},
};
inline constexpr char ansi_background_parameters[17][4] = {
    "40", "44", "42", "46", "41", "45", "43", "47", "100", "104", "102", "106", "101", "105", "103", "107", "49",
};
constexpr std::size_t ansi_background_parameter_size(std::uint8_t color) {
    return color >= 8 && color < 16 ? 3 : 2;
}

// What a channel shows after putting back a whole word: its own color where
// the nibble is the start-up one, else that color.
constexpr std::uint8_t ansi_shown_for_whole(unsigned nibble, unsigned start) {
    return static_cast<std::uint8_t>(nibble == start ? 16 : nibble);
}

inline bool AnsiConsole::read_attributes(Attributes& word) {
    if (!attached_) {
        return false;
    }
    word = word_;
    return true;
}

inline bool AnsiConsole::apply_attributes(Attributes word, Change change) {
    if (!attached_) {
        return false;
    }
    const unsigned foreground = word & 0x0F;
    const unsigned background = word >> 4 & 0x0F;
    // What each channel is to show: one sequence for both, built in one
    // place (with show(), about 10 instructions fewer on a terminal's
    // status line of two codes).
    std::uint8_t shown_foreground = shown_foreground_;
    std::uint8_t shown_background = shown_background_;
    switch (change) {
    case Change::line_end:
        foreground_before_line_end_ = shown_foreground_;
        background_before_line_end_ = shown_background_;
        [[fallthrough]];
    case Change::whole:
        shown_foreground = ansi_shown_for_whole(foreground, start_attributes & 0x0F);
        shown_background = ansi_shown_for_whole(background, start_attributes >> 4);
        break;
    case Change::resumed:
        shown_foreground = foreground_before_line_end_;
        shown_background = background_before_line_end_;
        break;
    case Change::foreground:
    case Change::background:
        // The channel the code named is sent as its color; the other one only
        // where its nibble changed (blink adds 0x80 to the background).
        if (change == Change::foreground || foreground != (word_ & 0x0F)) {
            shown_foreground = static_cast<std::uint8_t>(foreground);
        }
        if (change == Change::background || background != (word_ >> 4 & 0x0F)) {
            shown_background = static_cast<std::uint8_t>(background);
        }
        break;
    }
    word_ = word;
    show(shown_foreground, shown_background);
    return true;
}

inline void AnsiConsole::show(std::uint8_t foreground, std::uint8_t background) {
    const bool foreground_changes = foreground != shown_foreground_;
    const bool background_changes = background != shown_background_;
    if (!foreground_changes && !background_changes) {
        return;
    }
    // At most "\x1b[97;107m", written in place: a copy through the C
    // library would cost more than the sequence. A change of the foreground
    // alone, the common one, is written with no test of the background.
    const std::size_t background_size = background_changes ? ansi_background_parameter_size(background) : 0;
    const std::size_t size = background_changes ? 3 + (foreground_changes ? 3 : 0) + background_size : 5;
    char* const out = output_.extend(size);
    if (out == nullptr) {
        return;
    }
    out[0] = '\x1b';
    out[1] = '[';
    if (foreground_changes) {
        out[2] = ansi_foreground_parameters[foreground][0];
        out[3] = ansi_foreground_parameters[foreground][1];
        out[4] = ';';
    }
    if (background_changes) {
        // Its third digit, or what 'm' then covers.
        char* const parameters = out + (foreground_changes ? 5 : 2);
        parameters[0] = ansi_background_parameters[background][0];
        parameters[1] = ansi_background_parameters[background][1];
        parameters[2] = ansi_background_parameters[background][2];
    }
    out[size - 1] = 'm';
    colored_ = true;
    shown_foreground_ = foreground;
    shown_background_ = background;
}

}  // namespace kolrix::detail
