// Printing in the printf manner. The formatting is always the C library's
// own; what is decided here is where the codes are read: in the format alone
// (print) or in the formatted text (print_colored).
//
// A call reads its format once (read_format). On the way it writes the
// pattern: the format with its codes turned into escape sequences (or left
// out), for the C library to format with the caller's arguments. Where the
// reading finds that the text must be read as it is formatted, the pattern
// stops there, and what follows is recorded, to be printed as it comes after
// the pattern so far.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "console/ansi_console.h"
#include "console/inline_buffer.h"
#include "format/conversion.h"
#include "printer/color_codes.h"
#include "printer/painter.h"
#include "printer/print_colored.h"

namespace kolrix::detail {

// Where a call reads its codes.
enum class CodesIn : unsigned char {
    format,          // print: what the arguments print is printed as typed
    formatted_text,  // print_colored: the arguments' text may hold codes too
};

// A conversion or a code of a format, where it stands there.
struct Piece {
    const char* at;
    const char* end;
    bool is_code;
    // A code: what it asks for ("[]" is an unrecognised code that is silent).
    CodeMeaning meaning;
    // A conversion: what it takes ("%%": nothing), and a '*' width or
    // precision before that.
    ArgumentKind kind;
    bool width_argument;
    bool precision_argument;
};
// A short format's pieces stay on the stack.
using Pieces = InlineBuffer<Piece, 32>;

// How a call goes, by what its format and arguments hold.
enum class FormatWay : unsigned char {
    // print: a conversion that it does not take (see conversion.h). Nothing
    // may be printed and no argument read.
    refused,
    // print_colored: a wide conversion (which the C library refuses where
    // the locale cannot encode it) or one that cannot be cut into runs
    // (positional arguments, %m): formatted whole before anything is
    // printed, so that a refusal prints nothing.
    whole_first,
    // The codes all stand in the format and no argument prints what must be
    // watched: the pattern with the arguments is the whole text.
    pattern,
    // The text must be read as it is formatted from some point on: where
    // print_colored's argument may print a '[', or a bracket pair of its
    // format holds a conversion; where an argument that may print a line end
    // stands while a code's background is in force, or may end the text
    // while a code's color is (see BasicPainter for the line ends).
    as_it_comes,
};

// The pattern: the terminal emulation (or, detached, the plain text) of the
// format's text and codes, written into a buffer. Final, so that a
// painter's calls on it are direct and inline.
class PatternConsole final : public AnsiConsole {
public:
    explicit PatternConsole(bool terminal) : AnsiConsole(terminal) {}
    // The pattern, ended with a zero byte, for the vprintf family.
    const char* c_str() {
        output_.push_back('\0');
        return output_.data();
    }
};
using PatternPainter = BasicPainter<PatternConsole>;

// What read_format found.
struct FormatReading {
    FormatWay way;
    // As it comes: where the text goes on as it comes, after what `pattern`
    // got; the pieces are those from there on.
    const char* rest;
    // Memory ran out for what the reading records: nothing may be printed.
    bool out_of_memory;
};

// Reads `format` once and tells how the call goes. The bracket rules are the
// code scanner's.
//
// `pattern` gets the pattern (through a painter, so that its line ends
// follow the painter's rule), up to where the text goes as it comes, and is
// finished at the end of a pattern; nullptr: there is none, and the whole
// format goes as it comes. `pieces` gets every conversion and code from
// where the text goes as it comes, where it does.
//
// `arguments`, a copy of the caller's, is stepped with the pattern and left
// at the first argument of what goes as it comes; print_colored looks at
// each string and character for what may print a '[' (a string longer than
// a short line, or with a precision, for it may lack a zero byte, counts as
// one). May be null where nothing can go as it comes from after the start:
// print with a pattern on a detached console (no color there, so no line
// end to watch), and no pattern at all.
FormatReading read_format(const char* format, CodesIn codes, Pieces& pieces, PatternPainter* pattern,
                          std::va_list* arguments);

// Prints a format from `reading.rest` as it comes, from its recorded pieces,
// with `painter`, taking the arguments from `*arguments` in order. Each run
// of conversions is formatted by the C library when its turn comes, and a
// plain "%s" is handed over from where its argument lies, never copied:
// print's codes act as the reading found them and everything else is
// printed as it is; print_colored's text all goes through a code scanner.
// The painter is not finished here.
//
// Returns 0, or the errno value of the C library's formatting that failed
// (EILSEQ, EOVERFLOW; a C library that sets none: EOVERFLOW) or ENOMEM,
// after which nothing more is printed.
int print_pieces(CodesIn codes, const FormatReading& reading, const Pieces& pieces, std::va_list* arguments,
                 Painter& painter);

// Prints a format that read_format found goes as it comes from
// `reading.rest`, on `console`: the pattern so far (`pattern`'s console),
// formatted with a copy of `*arguments`, then the rest from `pieces` with
// `*rest_arguments` (where the reading left them), in the colors where the
// pattern left them; then puts the colors found at the start back. Returns
// as print_pieces.
int print_pattern_then_rest(AnsiConsole& console, PatternPainter& pattern, CodesIn codes, const FormatReading& reading,
                            const Pieces& pieces, std::va_list* arguments, std::va_list* rest_arguments);

// Reads `format` and prints it all as it comes (or formatted whole first),
// on `console`, and puts the console's colors back: what a console that is
// driven by its own calls gets (the Windows console). Returns 0, EINVAL for
// a null format or one that print refuses, or as print_pieces.
int print_formatted(Console& console, CodesIn codes, const char* format, std::va_list* arguments);

// Formats `pattern` with a copy of `*arguments` and hands the text to
// `take(bytes, size)`: from the stack when it fits 1 kB, else from memory of
// its exact size. Returns 0, or as print_pieces.
template <typename Take>
int format_text(const char* pattern, std::va_list* arguments, Take take) {
    char line[1024];
    std::va_list copy;
    va_copy(copy, *arguments);
    const int length = std::vsnprintf(line, sizeof line, pattern, copy);
    va_end(copy);
    if (length < 0) {
        return errno != 0 ? errno : EOVERFLOW;
    }
    const auto size = static_cast<std::size_t>(length);
    if (size < sizeof line) {
        take(line, size);
        return 0;
    }
    // malloc rather than new: running out of memory is reported, not thrown.
    char* const text = static_cast<char*>(std::malloc(size + 1));
    if (text == nullptr) {
        return ENOMEM;
    }
    va_copy(copy, *arguments);
    std::vsnprintf(text, size + 1, pattern, copy);
    va_end(copy);
    take(text, size);
    std::free(text);
    return 0;
}

}  // namespace kolrix::detail
