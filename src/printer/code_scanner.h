// The bracket rules of a colored text: the code scanner, which finds the
// codes of a text given whole or in pieces, and paint_text, which prints
// a text through it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "console/console.h"
#include "printer/color_codes.h"
#include "printer/painter.h"

// The program hands paint_text its joined text; the public functions of
// <kolrix/kolrix.h> come through the code scanner too (format/print_format.h).
namespace kolrix::detail {

// The first `byte` of a zero-terminated text, or its end: one pass over the
// text where the C library can do it.
inline const char* find_or_end(const char* text, char byte) {
#if defined(__GLIBC__)
    return strchrnul(text, byte);
#else
    const char* const found = std::strchr(text, byte);
    return found != nullptr ? found : text + std::strlen(text);
#endif
}

// What ends a run of a format's text (a '[', a '%', the zero byte), a
// code's name in it (a ']', the zero byte), and a piece of a code that a
// conversion may go on with (a ']', a '%', the zero byte), for scan_format
// and scan_format_text: one look-up a byte where three comparisons would
// cost about 65 instructions more on a status line.
struct FormatStops {
    enum : unsigned char { text = 1, name = 2, code_piece = 4 };
    unsigned char of[256] = {};
    constexpr FormatStops() {
        of[0] = text | name | code_piece;
        of[static_cast<unsigned char>('[')] = text;
        of[static_cast<unsigned char>('%')] = text | code_piece;
        of[static_cast<unsigned char>(']')] = name | code_piece;
    }
    constexpr bool ends(char byte, unsigned char what) const {
        return (of[static_cast<unsigned char>(byte)] & what) != 0;
    }
    // The first byte from `at` on that ends `what`. Four bytes a round: a
    // byte is read only after the one before it ended nothing, so was no
    // zero byte. That saves 10 to 25 instructions on a status line over a
    // byte a round.
    constexpr const char* next(const char* at, unsigned char what) const {
        for (;; at += 4) {
            if (ends(at[0], what)) {
                return at;
            }
            if (ends(at[1], what)) {
                return at + 1;
            }
            if (ends(at[2], what)) {
                return at + 2;
            }
            if (ends(at[3], what)) {
                return at + 3;
            }
        }
    }
};
inline constexpr FormatStops format_stops;

// The bracket rules of paint_text, for a text that may arrive in pieces:
// each scan() is the next piece, and finish() ends the text. The target sees
// what paint_text on the whole text would give it, the same codes and the
// same bytes in the same order, though a text run or an echoed code cut
// between two pieces may reach it in more than one part. Nothing of the
// text is copied but a code cut between two pieces, which is at most a few
// bytes: a longer one is echoed as it comes.
//
// The target takes `text(bytes, size)`: plain text, or an unrecognised code
// echoed as typed; and `code(name, closed)`: the name of a code, what
// stands after its '[' up to its ']' (`closed`) or the end of the text,
// false for one that is not recognised, which is then echoed unless it is
// "[]". A template, so that the target's calls are direct: on a status line
// this saves about 50 instructions over virtual ones.
template <typename Target>
class CodeScanner {
public:
    explicit CodeScanner(Target& target) : target_(target) {}

    // The next piece; `last` when it ends the text, so that a code it leaves
    // open is known to run to the end.
    void scan(const char* bytes, std::size_t size, bool last);
    // scan of a piece that holds no '[': written as it is, but where an
    // earlier piece left a code open.
    void scan_plain(const char* bytes, std::size_t size) {
        if (in_code_) {
            scan(bytes, size, false);
        } else {
            target_.text(bytes, size);
        }
    }
    // scan of a piece that ends with a zero byte (not part of it), finding
    // its end along with its codes, and not the last; for long pieces.
    // Returns where the piece ends, at its zero byte.
    const char* scan_string(const char* text);
    // The whole text, a printf format that ends with a zero byte, for a
    // target that also takes `conversion(percent)`: called for each '%'
    // outside a recognised code in place of the conversion's text, it prints
    // the conversion and returns where the format goes on past it, or null
    // to stop reading. Read byte by byte: a format is short, where a search
    // of the C library costs more to start than it saves.
    void scan_format(const char* format);
    // The text of a printf format up to its next conversion (a '%') or its
    // end, as the next piece of a text whose conversions' text comes between
    // such pieces (print_colored's formatted text): a code may run on into
    // what a conversion prints. Returns where it stopped, at the '%' or the
    // zero byte. Read byte by byte, as scan_format: on a status line this
    // saves about 150 instructions over the C library's searches.
    const char* scan_format_text(const char* format);

    Target& target() const { return target_; }

    // Ends the text: a code left open runs to its end.
    void finish();

private:
    // Takes a piece's bytes into the code left open, up to its ']' or the
    // piece's end; returns where the piece goes on.
    const char* go_on_with_code(const char* next, const char* end);
    // Starts the code at `code` that this piece leaves open (it runs to
    // `end`, the piece's end): the next pieces may close it.
    const char* keep_open_code(const char* code, const char* end) {
        in_code_ = true;
        echoing_code_ = false;
        code_size_ = 0;
        return go_on_with_code(code, end);
    }
    // Acts on the code from `open` to `close`, its ']' when `closed`, else
    // the end of the text, or echoes it; returns where the text goes on.
    const char* end_code(const char* open, const char* close, bool closed) {
        const char* const next = closed ? close + 1 : close;
        const std::string_view name(open + 1, static_cast<std::size_t>(close - open - 1));
        // Echoed byte for byte: an unterminated code gets no ']' it did not
        // have. Only "[]" is silent.
        if (!target_.code(name, closed) && (!closed || !name.empty())) {
            echo(open, next);
        }
        return next;
    }
    // Writes a code as typed; reading a format, the conversions it holds
    // are printed in their places. (No conversion holds a ']', so each ends
    // inside the code.)
    void echo(const char* code, const char* end) {
        if constexpr (reads_formats<Target>::value) {
            for (const char* percent; (percent = static_cast<const char*>(
                                           std::memchr(code, '%', static_cast<std::size_t>(end - code)))) != nullptr;) {
                if (percent != code) {
                    target_.text(code, static_cast<std::size_t>(percent - code));
                }
                code = target_.conversion(percent);
                if (code == nullptr) {
                    stopped_ = true;
                    return;
                }
            }
        }
        if (code != end) {
            target_.text(code, static_cast<std::size_t>(end - code));
        }
    }

    // Whether the target reads formats: it takes conversions (scan_format).
    template <typename Other, typename = void>
    struct reads_formats : std::false_type {};
    template <typename Other>
    struct reads_formats<Other, std::void_t<decltype(std::declval<Other&>().conversion(nullptr))>> : std::true_type {};
    // Echoes the code kept so far, its '[' first, and `close` after it.
    void echo_kept_code(bool close) {
        std::size_t size = 1 + code_size_;
        if (close) {
            code_[size++] = ']';
        }
        target_.text(code_, size);
    }

    Target& target_;
    // Reading a format, a conversion stopped the reading.
    bool stopped_ = false;
    // Inside a code that an earlier piece left open: its bytes so far, after
    // the '[' (kept so that an echo is one write), or, once it is longer
    // than any code, just that it is being echoed.
    bool in_code_ = false;
    bool echoing_code_ = false;
    std::size_t code_size_ = 0;
    char code_[1 + longest_code + 1] = {'['};
};

template <typename Target>
void CodeScanner<Target>::scan(const char* bytes, std::size_t size, bool last) {
    const char* next = bytes;
    const char* const end = bytes + size;
    if (in_code_ && next != end) {
        next = go_on_with_code(next, end);
    }
    while (next != end) {
        const auto* open = static_cast<const char*>(std::memchr(next, '[', static_cast<std::size_t>(end - next)));
        if (open == nullptr) {
            open = end;
        }
        if (open != next) {
            target_.text(next, static_cast<std::size_t>(open - next));
        }
        if (open == end) {
            break;
        }
        const char* const code = open + 1;
        const auto* close = static_cast<const char*>(std::memchr(code, ']', static_cast<std::size_t>(end - code)));
        if (close == nullptr && !last) {
            next = keep_open_code(code, end);
            continue;
        }
        // An unterminated code in the last piece runs to the end of the text.
        next = end_code(open, close != nullptr ? close : end, close != nullptr);
    }
    if (last) {
        finish();
    }
}

template <typename Target>
const char* CodeScanner<Target>::scan_string(const char* text) {
    const char* next = text;
    if (in_code_ && *next != '\0') {
        const char* const close = find_or_end(next, ']');
        next = go_on_with_code(next, *close == ']' ? close + 1 : close);
    }
    while (*next != '\0') {
        const char* const open = find_or_end(next, '[');
        if (open != next) {
            target_.text(next, static_cast<std::size_t>(open - next));
        }
        if (*open == '\0') {
            return open;
        }
        const char* const close = find_or_end(open + 1, ']');
        if (*close == '\0') {
            keep_open_code(open + 1, close);
            return close;
        }
        next = end_code(open, close, true);
    }
    return next;
}

template <typename Target>
void CodeScanner<Target>::scan_format(const char* format) {
    const char* next = format;
    for (;;) {
        const char* const at = format_stops.next(next, FormatStops::text);
        if (at != next) {
            target_.text(next, static_cast<std::size_t>(at - next));
        }
        if (*at == '\0') {
            return;
        }
        if (*at == '%') {
            next = target_.conversion(at);
            if (next == nullptr) {
                return;
            }
            continue;
        }
        const char* const close = format_stops.next(at + 1, FormatStops::name);
        next = end_code(at, close, *close == ']');
        if (stopped_) {
            return;
        }
    }
}

// (Inlined where it is used: that saves about 80 instructions a status line
// over calling it for each piece.)
template <typename Target>
KOLRIX_ALWAYS_INLINE const char* CodeScanner<Target>::scan_format_text(const char* format) {
    const char* next = format;
    for (;;) {
        if (in_code_) {
            // The code that an earlier piece left open, up to its ']'.
            const char* stop = format_stops.next(next, FormatStops::code_piece);
            if (*stop == ']') {
                ++stop;
            }
            if (stop != next) {
                go_on_with_code(next, stop);
            }
            next = stop;
            if (in_code_) {
                return next;
            }
        }
        const char* const open = format_stops.next(next, FormatStops::text);
        if (open != next) {
            target_.text(next, static_cast<std::size_t>(open - next));
        }
        if (*open != '[') {
            return open;
        }
        const char* const close = format_stops.next(open + 1, FormatStops::code_piece);
        if (*close == ']') {
            next = end_code(open, close, true);
        } else {
            // A conversion or the end comes first: the code is left open.
            next = keep_open_code(open + 1, close);
        }
    }
}

template <typename Target>
const char* CodeScanner<Target>::go_on_with_code(const char* next, const char* end) {
    const auto* close = static_cast<const char*>(std::memchr(next, ']', static_cast<std::size_t>(end - next)));
    const char* const upto = close != nullptr ? close + 1 : end;
    const auto more = static_cast<std::size_t>((close != nullptr ? close : end) - next);
    if (!echoing_code_ && code_size_ + more > longest_code) {
        // Too long to mean anything: echoed as it comes.
        echoing_code_ = true;
        echo_kept_code(false);
    }
    if (echoing_code_) {
        target_.text(next, static_cast<std::size_t>(upto - next));
    } else {
        std::memcpy(code_ + 1 + code_size_, next, more);
        code_size_ += more;
        if (close != nullptr) {
            const std::string_view name(code_ + 1, code_size_);
            if (!target_.code(name, true) && !name.empty()) {
                echo_kept_code(true);
            }
        }
    }
    if (close != nullptr) {
        in_code_ = false;
    }
    return upto;
}

template <typename Target>
void CodeScanner<Target>::finish() {
    if (in_code_ && !echoing_code_) {
        // An unterminated code runs to the end of the text: it still counts
        // when it is a name, and is echoed as typed otherwise, with no ']'
        // it did not have.
        const std::string_view name(code_ + 1, code_size_);
        if (!target_.code(name, false)) {
            echo_kept_code(false);
        }
    }
    in_code_ = false;
}

// Writes `text` to the console, turning each bracketed code into a color
// change, and leaves the console with the attributes it had at the start
// (see BasicPainter for the line ends).
//
// Plain text between codes goes out as one write in the colors in force. A
// code runs from '[' to the next ']' or to the end of the text; codes do not
// nest. Recognised codes vanish, "[]" is silent, and anything else is written
// exactly as typed, brackets included. For any console type (see
// BasicPainter); on a Console, the program's, it is not inline.
template <typename Target>
void paint_text(Target& console, std::string_view text) {
    BasicPainter<Target> painter(console);
    CodeScanner<BasicPainter<Target>> scanner(painter);
    scanner.scan(text.data(), text.size(), true);
    painter.finish();
}
extern template void paint_text<Console>(Console& console, std::string_view text);

}  // namespace kolrix::detail
