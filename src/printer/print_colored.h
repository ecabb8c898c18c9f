// The colored print routine.
#pragma once

#include <string_view>

#include "console/console.h"
#include "printer/color_codes.h"

// The routine on a given console. The program hands it its joined text; the
// public functions of <kolrix/kolrix.h> choose the console for a stream and
// come through here too, after formatting (format/print_format.h).
namespace kolrix::detail {

// Writes `text` to the console, turning each bracketed code into a color
// change, and leaves the console with the attributes it had at the start.
//
// Plain text between codes goes out as one write in the colors in force. A
// code runs from '[' to the next ']' or to the end of the text; codes do not
// nest. Recognised codes vanish, "[]" is silent, and anything else is written
// exactly as typed, brackets included.
void write_colored(Console& console, std::string_view text);

// write_colored for a text that arrives in pieces: each write() is the next
// piece, and finish() ends the text. The console sees what write_colored on
// the whole text would give it, the same bytes in the same colors, though a
// text run or an echoed code cut between two pieces may reach it in more
// than one write. Nothing of the text is copied but a code cut between two
// pieces, which is at most a few bytes: a longer one is echoed as it comes.
//
// Attribute reads and changes made on it go to the console unchanged.
class CodeScanner final : public Console {
public:
    explicit CodeScanner(Console& console);

    bool read_attributes(Attributes& word) override { return console_.read_attributes(word); }
    bool apply_attributes(Attributes word, Change change) override { return console_.apply_attributes(word, change); }
    bool write(const char* bytes, std::size_t size) override;

    // The next piece; `last` when it ends the text, so that a code it leaves
    // open is known to run to the end.
    void scan(const char* bytes, std::size_t size, bool last);
    // scan of a piece that ends with a zero byte (not part of it) and is not
    // the last, finding its end along with its codes.
    void scan_string(const char* text);

    // Acts on a code left open at the end, and puts back the colors found
    // at the start.
    void finish();

    // Acts on a code found by other means, as if it had been scanned;
    // false, doing nothing, for one that is not recognised.
    bool act_on(std::string_view code);

private:
    // Takes a piece's bytes into the code left open, up to its ']' or the
    // piece's end; returns where the piece goes on.
    const char* go_on_with_code(const char* next, const char* end);
    // Starts the code at `code` that this piece leaves open (it runs to
    // `end`, the piece's end): the next pieces may close it.
    const char* keep_open_code(const char* code, const char* end);
    // Acts on the code from `open` to `close`, its ']' when `closed`, else
    // the end of the text, or echoes it; returns where the text goes on.
    const char* end_code(const char* open, const char* close, bool closed);

    Console& console_;
    Attributes saved_ = 0;
    bool have_saved_;
    bool blink_ = false;
    // Echoes the code kept so far, its '[' first, and `close` after it.
    void echo_kept_code(bool close);

    // Inside a code that an earlier piece left open: its bytes so far, after
    // the '[' (kept so that an echo is one write), or, once it is longer
    // than any code, just that it is being echoed.
    bool in_code_ = false;
    bool echoing_code_ = false;
    std::size_t code_size_ = 0;
    char code_[1 + longest_code + 1] = {'['};
};

}  // namespace kolrix::detail
