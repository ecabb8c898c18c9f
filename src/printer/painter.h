// The colors of one text on one console: what its codes set, and the line
// ends written while they are in force.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "printer/color_codes.h"

namespace kolrix::detail {

// Writes a text's plain bytes to the console and acts on its codes, reading
// the console's colors at the start and putting them back at the end. (The
// colors in force are read again before a line end under a background, to
// be set again after it.)
//
// Line ends: a line feed, with a carriage return right before it (a
// vertical tab or a form feed is none). When a line end makes a terminal
// scroll, the line scrolled in is filled with the background in force, and
// so does the Windows console: a line end must not go out while a code's
// background is. So:
// - before a line end written while a background set by a code is in force
//   (a "...bg" code, or a foreground code after "blink"), the colors found
//   at the start go back, the whole word on the Windows console; after it,
//   before the next byte that is not a line end, the colors in force are set
//   again, so every shown byte keeps the colors its codes give it;
// - a line end at the end of what was written so far, while any code's
//   color is in force, is held back until more text or a restore comes: if
//   it ends the text, the final restore goes before it.
// Without a code's color in force, text goes to the console as it comes.
//
// Where the colors could not be read at the start, none are set: they could
// not be put back.
//
// A template on the console's type: the library's calls write on a final
// console type, whose calls are then direct (see print_format.h); the
// program uses Painter, on any Console.
template <typename Target>
class BasicPainter {
public:
    explicit BasicPainter(Target& console) : console_(console) {
        have_saved_ = get_console_attributes(console_, saved_);
    }
    BasicPainter(const BasicPainter&) = delete;
    BasicPainter& operator=(const BasicPainter&) = delete;

    // Plain text, or a code echoed as typed.
    void text(const char* bytes, std::size_t size) {
        // Written at once where no line end can be one to watch: with no
        // color of a code in force, so nothing held back (the common case);
        // with a foreground alone, nothing held back and no line end at the
        // end of the text (the colored word of a status line: this saves
        // about 50 instructions on a terminal).
        if (!background_set_ &&
            (!foreground_set_ || (held_size_ == 0 && size != 0 && !is_line_end_byte(bytes[size - 1])))) {
            write_console(console_, bytes, size);
            return;
        }
        painted_text(bytes, size);
    }
    // A code found by a CodeScanner: false for an unrecognised one.
    bool code(std::string_view name, bool /*closed*/) { return act_on(decode_code(name)); }

    // Acts on a code as decoded, "[]" included; false for an unrecognised
    // one.
    bool act_on(CodeMeaning meaning) {
        if (!have_saved_) {
            // Colors that could not be read at the start could not be put
            // back: none are set.
            return meaning.action != CodeAction::unrecognised;
        }
        return apply_code(meaning);
    }

    // Ends the text: what was held back goes out after the colors found at
    // the start have been put back.
    void finish() {
        if (have_saved_) {
            set_console_attributes(console_, saved_);
        }
        if (held_size_ != 0) {
            write_console(console_, held_, held_size_);
            held_size_ = 0;
        }
        resume_ = false;
        foreground_set_ = false;
        background_set_ = false;
    }

    Target& console() const { return console_; }

private:
    // act_on's work, where the colors found at the start were read.
    bool apply_code(CodeMeaning meaning);
    void painted_text(const char* bytes, std::size_t size);
    // A run of bytes that holds no line end; `line_end`: one that is only
    // a line end.
    void shown(const char* bytes, std::size_t size);
    void line_end(const char* bytes, std::size_t size);
    void resume() {
        resume_ = false;
        console_.apply_attributes(in_force_, Change::resumed);
    }
    // Writes what was held back, if anything; inline, as mostly nothing is.
    void release_held() {
        if (held_size_ != 0) {
            write_held();
        }
    }
    void write_held();
    static bool is_line_end_byte(char byte) { return byte == '\n' || byte == '\r'; }

    Target& console_;
    Attributes saved_ = 0;
    bool have_saved_ = false;
    bool blink_ = false;
    // Set by codes since the colors were last put back.
    bool foreground_set_ = false;
    bool background_set_ = false;
    // The colors found at the start are shown for a line end; `in_force_`
    // comes back before the next shown byte.
    bool resume_ = false;
    Attributes in_force_ = 0;
    // The end of the last text, held back while it may be the final line
    // end: "\n", "\r\n", or a "\r" that the next text may complete.
    char held_[2] = {};
    unsigned char held_size_ = 0;
};

using Painter = BasicPainter<Console>;

// (Inlined where it is used: that saves about 50 instructions on a
// terminal's status line of two codes.)
template <typename Target>
KOLRIX_ALWAYS_INLINE bool BasicPainter<Target>::apply_code(CodeMeaning meaning) {
    // A carriage return held back begins no line end once a code stands
    // between it and what follows. (Only a code's color holds anything back,
    // so where the colors could not be read nothing is: looked at here, not
    // for every code on a console without colors.)
    if (held_size_ != 0 && held_[held_size_ - 1] == '\r') {
        release_held();
    }
    switch (meaning.action) {
    case CodeAction::foreground:
    case CodeAction::background:
        // A line end held back stays held: if no text follows, the final
        // restore still goes before it. A change starts from the colors in
        // force.
        if (resume_) {
            resume();
        }
        if (meaning.action == CodeAction::foreground) {
            set_foreground(console_, meaning.index, blink_);
            foreground_set_ = true;
            // Blink sets the background's intensity bit.
            background_set_ = background_set_ || blink_;
        } else {
            set_background(console_, meaning.index);
            background_set_ = true;
        }
        break;
    case CodeAction::restore:
        release_held();
        resume_ = false;
        foreground_set_ = false;
        background_set_ = false;
        set_console_attributes(console_, saved_);
        break;
    case CodeAction::blink_on:
        blink_ = true;
        break;
    case CodeAction::blink_off:
        blink_ = false;
        break;
    case CodeAction::unrecognised:
        return false;
    }
    return true;
}

template <typename Target>
void BasicPainter<Target>::painted_text(const char* bytes, std::size_t size) {
    if (size == 0) {
        return;
    }
    const char* next = bytes;
    const char* const end = bytes + size;
    if (held_size_ != 0) {
        if (held_[held_size_ - 1] == '\r' && *next == '\n') {
            // The line end that a carriage return began, still held.
            held_[held_size_++] = '\n';
            if (++next == end) {
                return;
            }
        }
        // More text follows what was held back: it was no final line end.
        release_held();
    }
    // The end that may be the final line end, or begin one.
    const char* tail = end;
    if (tail != next && is_line_end_byte(tail[-1])) {
        --tail;
        if (*tail == '\n' && tail != next && tail[-1] == '\r') {
            --tail;
        }
    }
    if (background_set_) {
        while (next != tail) {
            const auto* feed = static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(tail - next)));
            if (feed == nullptr) {
                break;
            }
            const char* const start = feed != next && feed[-1] == '\r' ? feed - 1 : feed;
            shown(next, static_cast<std::size_t>(start - next));
            line_end(start, static_cast<std::size_t>(feed + 1 - start));
            next = feed + 1;
        }
    }
    shown(next, static_cast<std::size_t>(tail - next));
    held_size_ = static_cast<unsigned char>(end - tail);
    std::memcpy(held_, tail, held_size_);
}

template <typename Target>
void BasicPainter<Target>::shown(const char* bytes, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (resume_) {
        resume();
    }
    write_console(console_, bytes, size);
}

template <typename Target>
void BasicPainter<Target>::line_end(const char* bytes, std::size_t size) {
    if (background_set_ && !resume_ && console_.read_attributes(in_force_)) {
        resume_ = true;
        console_.apply_attributes(saved_, Change::line_end);
    }
    write_console(console_, bytes, size);
}

template <typename Target>
void BasicPainter<Target>::write_held() {
    const std::size_t size = held_size_;
    held_size_ = 0;
    if (held_[size - 1] == '\n') {
        line_end(held_, size);
    } else {
        shown(held_, size);
    }
}

}  // namespace kolrix::detail
