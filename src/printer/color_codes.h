// The color codes: the table of color names and the few special codes.
#pragma once

#include <string_view>

#include "console/console.h"

namespace kolrix::detail {

struct ColorCode {
    const char* name;
    ColorIndex value;
};

// The color names, ended by a row without a name. Every name also has a
// background form: the name followed by "bg".
extern const ColorCode color_codes[];

// What a code, the text between '[' and ']', asks for.
enum class CodeAction : unsigned char {
    unrecognised,  // echoed as typed
    foreground,    // a table name
    background,    // a table name followed by "bg"
    restore,       // "-" or "def": the colors found at the start
    blink_on,      // "blink": later foreground codes add 0x80
    blink_off,     // "noblink"
};

struct CodeMeaning {
    CodeAction action;
    ColorIndex index;  // for foreground and background
};

// Byte-wise and case-sensitive, whole codes only.
CodeMeaning decode_code(std::string_view code);

// The longest code that can mean anything: a name of up to 8 bytes and "bg".
// A longer one is unrecognised whatever it holds.
constexpr std::size_t longest_code = 8 + 2;

}  // namespace kolrix::detail
