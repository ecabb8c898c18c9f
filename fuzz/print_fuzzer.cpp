// Feeds arbitrary bytes to the colored print routine and checks what must
// hold for every text:
// - the console ends with the attribute word it had at the start;
// - the bytes written, in order, are the text's bytes outside recognised
//   codes and "[]", found here by a plain scan of the color table;
// - no write is empty, and every attribute set comes from a recognised code,
//   the final restore, or a line end;
// - no line end goes out while a code's background is in force, and every
//   other byte is shown in the colors its codes give it, on the Windows
//   console and on a terminal;
// - without a console the same bytes are written and no attribute is set;
// - a terminal is back to its own colors afterwards;
// - the printf-style entry prints a text as "%s" exactly like the text itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/ansi_console.h"
#include "format_calls.h"
#include "line_ends.h"
#include "printer/code_scanner.h"
#include "printer/color_codes.h"
#include "recording_console.h"

namespace {

using kolrix::detail::Attributes;
using kolrix::detail::testing::Event;
using kolrix::detail::testing::RecordingConsole;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Whether a code does anything, by the table scan the lookup must agree with.
bool is_recognised(std::string_view code) {
    for (const kolrix::detail::ColorCode* row = kolrix::detail::color_codes; row->name != nullptr; ++row) {
        if (code == row->name || code == std::string(row->name) + "bg") {
            return true;
        }
    }
    return code == "-" || code == "def" || code == "blink" || code == "noblink";
}

bool changes_attributes(std::string_view code) {
    return is_recognised(code) && code != "blink" && code != "noblink";
}

struct Expected {
    std::string written;
    std::size_t sets = 0;
};

Expected expected_for(std::string_view text) {
    Expected expected;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '[') {
            expected.written += text[at++];
            continue;
        }
        const std::size_t close = text.find(']', at + 1);
        const bool closed = close != std::string_view::npos;
        const std::size_t end = closed ? close + 1 : text.size();
        const std::string_view code = text.substr(at + 1, (closed ? close : text.size()) - at - 1);
        if (changes_attributes(code)) {
            ++expected.sets;
        } else if (!is_recognised(code) && !(closed && code.empty())) {
            expected.written += text.substr(at, end - at);
        }
        at = end;
    }
    return expected;
}

// The attribute changes a console was asked for, in order, without its writes.
std::vector<Event> attribute_sets(const RecordingConsole& console) {
    std::vector<Event> sets;
    for (const Event& event : console.events) {
        if (event.kind == Event::Kind::set) {
            sets.push_back(event);
        }
    }
    return sets;
}

// Whether an event is a change that a code or the final restore asked for,
// rather than one around a line end.
bool is_code_change(const Event& event) {
    return event.kind == Event::Kind::set && event.change != kolrix::detail::Change::line_end &&
           event.change != kolrix::detail::Change::resumed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes are the console's word at the start, the rest is the text.
    const auto saved = static_cast<Attributes>(data[0] | data[1] << 8);
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const Expected expected = expected_for(text);

    RecordingConsole console(saved);
    kolrix::detail::paint_text(console, text);
    const std::vector<Event> sets = attribute_sets(console);
    check(sets.back() == kolrix::detail::testing::whole(saved));
    check(console.written() == expected.written);
    std::size_t code_changes = 0;
    for (const Event& event : console.events) {
        check(event.kind == Event::Kind::set || !event.bytes.empty());
        code_changes += is_code_change(event);
    }
    check(code_changes == expected.sets + 1);
    const std::string whole_text(text);
    check(kolrix::detail::testing::console_line_end_fault(console, saved, whole_text).empty());

    RecordingConsole detached(saved, false);
    kolrix::detail::paint_text(detached, text);
    check(detached.written() == expected.written);
    for (const Event& event : detached.events) {
        check(event.kind == Event::Kind::write);
    }

    kolrix::detail::AnsiConsole terminal(true);
    kolrix::detail::paint_text(terminal, text);
    const std::size_t length = terminal.output().size();

    // On a terminal, the same; the text's own escape bytes, which would set
    // colors of their own, are left out for that check.
    std::string without_escapes = whole_text;
    for (char& byte : without_escapes) {
        byte = byte == '\x1b' ? 'E' : byte;
    }
    kolrix::detail::AnsiConsole escaped(true);
    kolrix::detail::paint_text(escaped, without_escapes);
    check(kolrix::detail::testing::terminal_line_end_fault(escaped.output(), without_escapes).empty());

    // The same text in pieces, cut at every `step` bytes, gives the same
    // output: codes cut between two pieces included.
    const std::size_t step = data[0] % 13 + 1;
    kolrix::detail::AnsiConsole pieces(true);
    RecordingConsole recorded_pieces(saved);
    {
        kolrix::detail::Painter on_terminal(pieces);
        kolrix::detail::Painter recording(recorded_pieces);
        kolrix::detail::CodeScanner<kolrix::detail::Painter> terminal_scanner(on_terminal);
        kolrix::detail::CodeScanner<kolrix::detail::Painter> recording_scanner(recording);
        for (std::size_t at = 0; at < text.size(); at += step) {
            const std::string_view piece = text.substr(at, step);
            terminal_scanner.scan(piece.data(), piece.size(), false);
            recording_scanner.scan(piece.data(), piece.size(), false);
        }
        terminal_scanner.finish();
        recording_scanner.finish();
        on_terminal.finish();
        recording.finish();
    }
    check(pieces.output() == terminal.output());
    check(recorded_pieces.written() == expected.written);
    check(attribute_sets(recorded_pieces) == sets);
    kolrix::detail::set_console_attributes(terminal, kolrix::detail::AnsiConsole::start_attributes);
    check(terminal.output().size() == length);

    const std::string line(text.substr(0, text.find('\0')));
    RecordingConsole formatted(saved);
    kolrix::detail::testing::print_colored(formatted, "%s", line.c_str());
    RecordingConsole direct(saved);
    kolrix::detail::paint_text(direct, line);
    // The same bytes and the same colors; a long code left open may reach
    // the console in more than one write.
    check(formatted.written() == direct.written());
    check(attribute_sets(formatted) == attribute_sets(direct));
    return 0;
}
