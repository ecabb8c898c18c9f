#include "format/print_format.h"

#include <cstring>
#include <string_view>

namespace kolrix::detail {
namespace {

// Whether `text` is short and holds no '['. A ']' alone opens nothing: with
// no '[' in any argument and every '[' of the format outside a bracket pair
// that holds a conversion, no argument's text can end up inside a code.
// The first bytes are read one by one, where most such arguments end: that
// costs less than the two searches of the C library for the rest.
bool short_without_open_bracket(const char* text) {
    constexpr std::size_t looked_at = 256;
    constexpr std::size_t read_alone = 16;
    for (std::size_t at = 0; at < read_alone; ++at) {
        if (text[at] == '\0') {
            return true;
        }
        if (text[at] == '[') {
            return false;
        }
    }
    const std::size_t size = strnlen(text + read_alone, looked_at - read_alone);
    return size < looked_at - read_alone && std::memchr(text + read_alone, '[', size) == nullptr;
}

// Whether what a string or character conversion prints, from the arguments
// that `*arguments` holds next, surely holds no '['; if so, `*arguments` is
// stepped past them, else it stays where it is. They are looked at in a
// copy, which becomes `*arguments` where they are taken. (A function of its
// own: one that copies a va_list is never inlined, and the conversions of
// other kinds need none. The conversion is taken by value, so that the
// caller's stays in registers.)
bool takes_plain_argument(Conversion conversion, std::va_list* arguments) {
    std::va_list look;
    va_copy(look, *arguments);
    skip_stars(conversion, &look);
    bool plain = false;
    if (conversion.kind == ArgumentKind::character) {
        plain = static_cast<unsigned char>(va_arg(look, int)) != '[';
    } else if (!conversion.precision) {
        // A string with a precision may lack a zero byte.
        const char* const text = va_arg(look, const char*);
        plain = text == nullptr || short_without_open_bracket(text);
    }
    if (plain) {
        va_end(*arguments);
        va_copy(*arguments, look);
    }
    va_end(look);
    return plain;
}

// Whether a '[' stands in the rest of a format from `end` on. Its first
// bytes are read one by one, where the rest after a format's last
// conversion mostly ends (a line end): that saves about 25 instructions
// over the C library's search on a terminal's status line.
bool open_bracket_follows(const char* end) {
    constexpr int read_alone = 8;
    for (int at = 0; at < read_alone; ++at) {
        if (end[at] == '\0') {
            return false;
        }
        if (end[at] == '[') {
            return true;
        }
    }
    return std::strchr(end + read_alone, '[') != nullptr;
}

// Whether what follows a conversion that ends at `end` surely shows
// something (plain text, no line end), or puts the colors back first (a
// painter writes what it holds back then), so that what the conversion
// prints cannot end the text, nor begin its final line end, while a code's
// color is in force.
bool shown_text_follows(const char* end) {
    switch (*end) {
    case '\0':
    case '%':
    case '\n':
    case '\r':
        return false;
    case '[':
        return (end[1] == '-' && end[2] == ']') || (end[1] == 'd' && end[2] == 'e' && end[3] == 'f' && end[4] == ']');
    default:
        return true;
    }
}

// The reading: a code scanner over the format hands it the format's
// conversions, text and codes in order. While the pattern is the way, they
// go to it; from where the text must go as it comes, they are recorded. A
// template on where the codes are read, so that the one reading holds no
// tests of what a call is.
template <CodesIn codes>
class FormatReader {
public:
    // `arguments` may be null where nothing goes as it comes from after the
    // start (see read_format).
    FormatReader(const char* format, Pieces& pieces, PatternPainter* pattern, bool watching, std::va_list* arguments)
        : pieces_(pieces),
          pattern_(pattern),
          watching_(watching),
          arguments_(arguments),
          written_(format),
          rest_(pattern == nullptr ? format : nullptr) {}

    const char* conversion(const char* percent) {
        Conversion conversion;
        if (!parse_conversion(percent, conversion) || (codes == CodesIn::formatted_text && is_wide(conversion.kind))) {
            refused_ = true;
            return nullptr;
        }
        const char* const end = percent + conversion.size;
        if (rest_ == nullptr) {
            if (!goes_as_it_comes(conversion, end)) {
                return end;
            }
            go_on_as_it_comes(percent);
        }
        Piece* const piece = pieces_.add();
        if (piece != nullptr) {
            *piece = {
                percent, end, false, {}, conversion.kind, conversion.width_argument, conversion.precision_argument};
        }
        return end;
    }

    void text(const char* bytes, std::size_t size) {
        if (rest_ == nullptr) {
            pattern_->text(bytes, size);
            written_ = bytes + size;
        }
    }

    bool code(std::string_view name, bool closed) {
        const CodeMeaning meaning = decode_code(name);
        const bool recognised = meaning.action != CodeAction::unrecognised;
        const bool silent = recognised || (closed && name.empty());
        if (rest_ == nullptr) {
            if (silent) {
                pattern_->act_on(meaning);
                written_ = name.data() + name.size() + (closed ? 1 : 0);
                return recognised;
            }
            // An echoed bracket pair that holds a conversion: print prints it
            // as typed, but in print_colored's formatted text it may be a code.
            if (codes == CodesIn::format || name.find('%') == std::string_view::npos) {
                return false;
            }
            go_on_as_it_comes(name.data() - 1);
        }
        if (silent) {
            Piece* const piece = pieces_.add();
            if (piece != nullptr) {
                *piece = {name.data() - 1,
                          name.data() + name.size() + (closed ? 1 : 0),
                          true,
                          meaning,
                          ArgumentKind::none,
                          false,
                          false};
            }
        }
        return recognised;
    }

    FormatReading finish() {
        if (refused_) {
            return {codes == CodesIn::formatted_text ? FormatWay::whole_first : FormatWay::refused, nullptr,
                    pieces_.failed()};
        }
        if (rest_ == nullptr) {
            pattern_->finish();
            return {FormatWay::pattern, nullptr, pieces_.failed()};
        }
        return {FormatWay::as_it_comes, rest_, pieces_.failed()};
    }

private:
    // Whether the conversion, with the pattern so far, makes the text go as
    // it comes from it; where it does not, its arguments are taken.
    bool goes_as_it_comes(const Conversion& conversion, const char* end) {
        // A line end that it may print under a code's background; or what
        // it prints (a line end, or nothing after the format's own line
        // end) may end the text while a code's color is in force: one is
        // now, or a code may come after it (looked for only where nothing
        // shown follows it).
        if (watching_ && (may_print_line_end(conversion.kind) || may_print_nothing(conversion)) &&
            ((pattern_->background_on() && may_print_line_end(conversion.kind)) ||
             (!shown_text_follows(end) && (pattern_->colors_on() || open_bracket_follows(end))))) {
            return true;
        }
        // print_colored: a '[' that a string or a character may print.
        if (codes == CodesIn::formatted_text &&
            (conversion.kind == ArgumentKind::string || conversion.kind == ArgumentKind::character)) {
            return !takes_plain_argument(conversion, arguments_);
        }
        if (arguments_ != nullptr) {
            skip_arguments(conversion, arguments_);
        }
        return false;
    }

    // The pattern goes up to `at`; the text goes as it comes from there.
    void go_on_as_it_comes(const char* at) {
        if (at != written_) {
            pattern_->text(written_, static_cast<std::size_t>(at - written_));
        }
        rest_ = at;
    }

    Pieces& pieces_;
    PatternPainter* pattern_;
    // Whether a code's colors may be in force, so that line ends are to be
    // watched: only where the pattern's console is a terminal.
    bool watching_;
    // A copy of the caller's arguments, stepped with the pattern.
    std::va_list* arguments_;
    // How far the pattern has got, and where the text goes as it comes.
    const char* written_;
    const char* rest_;
    bool refused_ = false;
};

template <CodesIn codes>
FormatReading read_format_for(const char* format, Pieces& pieces, PatternPainter* pattern, bool watching,
                              std::va_list* arguments) {
    FormatReader<codes> reader(format, pieces, pattern, watching, arguments);
    CodeScanner<FormatReader<codes>> scanner(reader);
    scanner.scan_format(format);
    return reader.finish();
}

bool is_plain_string(const Piece& piece) {
    return !piece.is_code && piece.end - piece.at == 2 && piece.kind == ArgumentKind::string;
}

// The string that the next argument is, taken only when it is no null
// pointer: a null one is the C library's to print, as it prints it for
// printf.
const char* next_string(std::va_list* arguments) {
    std::va_list copy;
    va_copy(copy, *arguments);
    const char* const text = va_arg(copy, const char*);
    va_end(copy);
    if (text != nullptr) {
        va_arg(*arguments, const char*);
    }
    return text;
}

// Where print_pieces sends the text: print acts on the format's codes and
// writes everything else to the painter as it is; print_colored hands all
// of it, the codes' text included, to the code scanner.
struct ToPainter {
    static constexpr bool acts_on_codes = true;
    Painter& painter;
    void text(const char* bytes, std::size_t size) { painter.text(bytes, size); }
    void string(const char* text) {
        if (*text != '\0') {
            painter.text(text, std::strlen(text));
        }
    }
    void code(const Piece& piece) { painter.act_on(piece.meaning); }
};

struct ToScanner {
    static constexpr bool acts_on_codes = false;
    CodeScanner<Painter>& scanner;
    void text(const char* bytes, std::size_t size) { scanner.scan(bytes, size, false); }
    void string(const char* text) { scanner.scan_string(text); }
    void code(const Piece&) {}
};

// Formats the run of conversions from `first` to `last`, both included,
// with the text between them, as the format has it, and steps `*arguments`
// past them.
template <typename Target>
int print_run(const Piece* first, const Piece* last, std::va_list* arguments, Target& target) {
    // The run as a text of its own for vsnprintf: where it ends the format,
    // the format's own zero byte ends it.
    ByteBuffer copy;
    const char* pattern = first->at;
    if (*last->end != '\0') {
        copy.append(first->at, static_cast<std::size_t>(last->end - first->at));
        copy.push_back('\0');
        if (copy.failed()) {
            return ENOMEM;
        }
        pattern = copy.data();
    }
    const int error = format_text(pattern, arguments, [&target](const char* text, std::size_t size) {
        if (size != 0) {
            target.text(text, size);
        }
    });
    for (const Piece* piece = first; piece <= last; ++piece) {
        if (piece->width_argument) {
            skip_argument(ArgumentKind::int_value, arguments);
        }
        if (piece->precision_argument) {
            skip_argument(ArgumentKind::int_value, arguments);
        }
        skip_argument(piece->kind, arguments);
    }
    return error;
}

template <typename Target>
int print_pieces_to(const char* rest, const Pieces& pieces, std::va_list* arguments, Target target) {
    const Piece* piece = pieces.data();
    const Piece* const end = piece + pieces.size();
    // The format's text not yet printed.
    const char* text = rest;
    const auto text_up_to = [&target, &text](const char* at) {
        if (at != text) {
            target.text(text, static_cast<std::size_t>(at - text));
        }
    };
    while (piece != end) {
        if (piece->is_code) {
            if constexpr (Target::acts_on_codes) {
                text_up_to(piece->at);
                target.code(*piece);
                text = piece->end;
            }
            ++piece;
            continue;
        }
        text_up_to(piece->at);
        if (is_plain_string(*piece)) {
            if (const char* const string = next_string(arguments); string != nullptr) {
                target.string(string);
                text = piece->end;
                ++piece;
                continue;
            }
        }
        // A run of conversions, up to the next code or plain string.
        const Piece* last = piece;
        while (last + 1 != end && !last[1].is_code && !is_plain_string(last[1])) {
            ++last;
        }
        if (const int error = print_run(piece, last, arguments, target); error != 0) {
            return error;
        }
        text = last->end;
        piece = last + 1;
    }
    text_up_to(text + std::strlen(text));
    return 0;
}

}  // namespace

FormatReading read_format(const char* format, CodesIn codes, Pieces& pieces, PatternPainter* pattern,
                          std::va_list* arguments) {
    const bool watching = pattern != nullptr && pattern->console().attached();
    return codes == CodesIn::format
               ? read_format_for<CodesIn::format>(format, pieces, pattern, watching, arguments)
               : read_format_for<CodesIn::formatted_text>(format, pieces, pattern, watching, arguments);
}

int print_pieces(CodesIn codes, const FormatReading& reading, const Pieces& pieces, std::va_list* arguments,
                 Painter& painter) {
    if (codes == CodesIn::format) {
        return print_pieces_to(reading.rest, pieces, arguments, ToPainter{painter});
    }
    CodeScanner<Painter> scanner(painter);
    const int error = print_pieces_to(reading.rest, pieces, arguments, ToScanner{scanner});
    scanner.finish();
    return error;
}

int print_pattern_then_rest(AnsiConsole& console, PatternPainter& pattern, CodesIn codes, const FormatReading& reading,
                            const Pieces& pieces, std::va_list* arguments, std::va_list* rest_arguments) {
    PatternConsole& so_far = pattern.console();
    if (so_far.output().size() != 0) {
        const int error = format_text(so_far.c_str(), arguments,
                                      [&console](const char* text, std::size_t size) { console.write(text, size); });
        if (error != 0) {
            // Nothing of the pattern went out, so no color either, nor what
            // the painter holds back, which comes after it.
            return error;
        }
    }
    console.take_colors(so_far);
    Painter painter(console, pattern);
    const int error = print_pieces(codes, reading, pieces, rest_arguments, painter);
    painter.finish();
    return error;
}

int print_formatted(Console& console, CodesIn codes, const char* format, std::va_list* arguments) {
    if (format == nullptr) {
        return EINVAL;
    }
    Pieces pieces;
    const FormatReading reading = read_format(format, codes, pieces, nullptr, nullptr);
    if (reading.way == FormatWay::refused) {
        return EINVAL;
    }
    if (reading.way == FormatWay::whole_first) {
        return format_text(format, arguments, [&console](const char* text, std::size_t size) {
            write_colored(console, {text, size});
        });
    }
    if (reading.out_of_memory) {
        return ENOMEM;
    }
    Painter painter(console);
    const int error = print_pieces(codes, reading, pieces, arguments, painter);
    painter.finish();
    return error;
}

}  // namespace kolrix::detail
