// A console emulated on an ANSI terminal.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/byte_buffer.h"

#include "console/console.h"

namespace kolrix::detail {

// Keeps an attribute word of its own that starts at 0x07 and stands for the
// terminal's own colors. Every change of the word becomes one SGR escape
// sequence; text and sequences collect in one buffer, in the order they came,
// so that the owner can send the whole run to the terminal at once.
//
// An explicit color (a foreground or background code) is always sent as that
// color, light grey and black included. Putting a whole word back sends a
// nibble that equals the start-up one as the terminal's default color (SGR 39
// or 49), so the user's own theme returns exactly as it was.
//
// A detached console (no terminal behind it) fails every attribute operation
// but still takes the text, which then reaches the output unchanged.
class AnsiConsole : public Console {
public:
    static constexpr Attributes start_attributes = 0x07;
    // What a color channel of the terminal shows: a color index, or this.
    static constexpr int terminal_default = -1;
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
    char* output_data() { return output_.data(); }
    // Whether a terminal is behind it, so that codes turn into escape
    // sequences.
    bool attached() const { return attached_; }
    // Whether any escape sequence went into the output.
    bool colored() const { return colored_; }
    // Whether memory ran out, so that the output lacks some of what was written.
    bool out_of_memory() const { return output_.failed(); }

    // When the output ends with a line end and then an escape sequence (the
    // final restore), swaps the two: a stream that sends a line when its
    // line end arrives then sends the restore with it, and the line end is
    // written in the terminal's own colors, so a background does not spill
    // into the next line.
    void restore_before_line_end();

protected:
    // Empties the output, once its owner has sent it on.
    void clear_output() {
        output_.clear();
        last_sequence_size_ = 0;
    }

    ByteBuffer output_;

private:
    bool attached_;
    bool colored_ = false;
    // Where the last escape sequence starts in the output, and its length.
    std::size_t last_sequence_at_ = 0;
    std::size_t last_sequence_size_ = 0;
    Attributes word_ = start_attributes;
    int shown_foreground_ = terminal_default;
    int shown_background_ = terminal_default;
};

}  // namespace kolrix::detail
