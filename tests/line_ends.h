// What a terminal or a console shows for what kolrix wrote, byte by byte, to
// check the rule of the line ends: no line end goes out while a code's
// background is in force, and every other byte keeps the colors that its
// codes give it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/ansi_console.h"
#include "printer/code_scanner.h"
#include "recording_console.h"

namespace kolrix::detail::testing {

// A byte that was shown, and the colors in force for it. On a terminal each
// is an SGR color index or -1, the terminal's own; on the Windows console,
// the attribute word's foreground and background nibbles. (A code drops the
// word's flags in bits 8-15, as the attribute arithmetic has it; that a line
// end under a background gets the whole word back, the recorded sequences
// show.)
struct Cell {
    char byte;
    int foreground;
    int background;

    friend bool operator==(const Cell& a, const Cell& b) {
        return a.byte == b.byte && a.foreground == b.foreground && a.background == b.background;
    }
};

// Every byte of a terminal's input that is no part of an SGR escape
// sequence, with the colors that the sequences before it set. (An escape
// byte of the text itself that begins no such sequence is a byte like any
// other.)
inline std::vector<Cell> terminal_cells(std::string_view output) {
    std::vector<Cell> cells;
    int foreground = -1;
    int background = -1;
    for (std::size_t at = 0; at < output.size(); ++at) {
        const bool sequence = output[at] == '\x1b' && at + 1 < output.size() && output[at + 1] == '[';
        const std::size_t end = sequence ? output.find_first_not_of("0123456789;", at + 2) : at;
        if (!sequence || end == std::string_view::npos || output[end] != 'm') {
            cells.push_back({output[at], foreground, background});
            continue;
        }
        for (std::size_t from = at + 2; from <= end;) {
            std::size_t to = output.find_first_of(";m", from);
            int value = 0;
            for (std::size_t digit = from; digit < to && value < 1000; ++digit) {
                value = value * 10 + (output[digit] - '0');
            }
            if (value == 0 || value == 39) {
                foreground = -1;
            }
            if (value == 0 || value == 49) {
                background = -1;
            }
            if (value >= 30 && value <= 37) {
                foreground = value - 30;
            } else if (value >= 90 && value <= 97) {
                foreground = value - 90 + 8;
            } else if (value >= 40 && value <= 47) {
                background = value - 40;
            } else if (value >= 100 && value <= 107) {
                background = value - 100 + 8;
            }
            from = to + 1;
        }
        at = end;
    }
    cells.push_back({'\0', foreground, background});  // after the last byte
    return cells;
}

// The same for the events of a recording console that started at `start`.
inline std::vector<Cell> console_cells(const RecordingConsole& console, Attributes start) {
    std::vector<Cell> cells;
    Attributes word = start;
    for (const Event& event : console.events) {
        if (event.kind == Event::Kind::set) {
            word = event.word;
            continue;
        }
        for (const char byte : event.bytes) {
            cells.push_back({byte, word & 0x0F, word >> 4 & 0x0F});
        }
    }
    cells.push_back({'\0', word & 0x0F, word >> 4 & 0x0F});
    return cells;
}

// `text` with its line feeds and the carriage returns right before them
// replaced by bytes that no code holds: what kolrix shows for it must have
// the same bytes in the same colors, but its line ends.
inline std::string without_line_ends(std::string text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') {
            text[at] = '\x01';
            if (at != 0 && text[at - 1] == '\r') {
                text[at - 1] = '\x02';
            }
        }
    }
    return text;
}

// What is wrong with `shown` (the cells of what kolrix printed) against
// `reference` (the same for the text without its line ends), where a cell
// in the colors `own_foreground` and `own_background` is in the console's
// own colors; "" if nothing. Checked: the same bytes, a line end only where
// the text has one, and each byte but the line ends in the same colors; the
// end in both own colors; every line end, its carriage return included,
// written while a code's background is in force in both own colors, and any
// other under the background in force (it shows no foreground: one alone
// may stay on across it).
inline std::string line_end_fault(const std::vector<Cell>& shown, const std::vector<Cell>& reference,
                                  int own_foreground, int own_background) {
    if (shown.size() != reference.size()) {
        return "shown " + std::to_string(shown.size()) + " bytes, expected " + std::to_string(reference.size());
    }
    const auto colors = [](const Cell& cell) {
        return std::to_string(cell.foreground) + "/" + std::to_string(cell.background);
    };
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const Cell& cell = shown[at];
        const bool line_end =
            at + 1 < shown.size() &&
            (cell.byte == '\n' || (cell.byte == '\r' && shown[at + 1].byte == '\n' && reference[at].byte == '\x02'));
        const bool own = cell.foreground == own_foreground && cell.background == own_background;
        if (at + 1 == shown.size()) {
            if (!own) {
                return "the end in colors " + colors(cell);
            }
            continue;
        }
        // A line end only where the text has one.
        if (line_end && reference[at].byte != (cell.byte == '\n' ? '\x01' : '\x02')) {
            return "byte " + std::to_string(at) + ", a line end where the text has none";
        }
        if (line_end && reference[at].background != own_background) {
            if (!own) {
                return "byte " + std::to_string(at) + ", a line end under a background, in colors " + colors(cell);
            }
            continue;
        }
        // Any other line end fills the new line with the background in
        // force; it shows no foreground, which may be the next code's. (On
        // the console a code's background may have the own background's
        // number: the whole word put back for the line end is right too.)
        if (line_end) {
            if (!own && cell.background != reference[at].background) {
                return "byte " + std::to_string(at) + ", a line end, under background " +
                       std::to_string(cell.background) + ", expected " + std::to_string(reference[at].background);
            }
            continue;
        }
        if (cell.byte != reference[at].byte) {
            return "byte " + std::to_string(at) + " differs";
        }
        if (cell.foreground != reference[at].foreground || cell.background != reference[at].background) {
            return "byte " + std::to_string(at) + " ('" + std::string(1, cell.byte) + "') in colors " + colors(cell) +
                   ", expected " + colors(reference[at]);
        }
    }
    return "";
}

// The same for what a terminal got for `text`, written with paint_text.
inline std::string terminal_line_end_fault(std::string_view output, const std::string& text) {
    AnsiConsole reference(true);
    paint_text(reference, without_line_ends(text));
    return line_end_fault(terminal_cells(output), terminal_cells(reference.output()), -1, -1);
}

// The same for what a console that started at `start` was asked to do.
inline std::string console_line_end_fault(const RecordingConsole& console, Attributes start, const std::string& text) {
    RecordingConsole reference(start);
    paint_text(reference, without_line_ends(text));
    return line_end_fault(console_cells(console, start), console_cells(reference, start), start & 0x0F,
                          start >> 4 & 0x0F);
}

}  // namespace kolrix::detail::testing
