/*
 * Runs the console operations through the virtual Console interface, so any backend can serve
 * them; a color change reads the word in force, replaces one nibble and applies the result.
 */
#include "console/console.h"

namespace kolrix::detail {

bool get_console_attributes(Console& console, Attributes& word) {
    if (console.read_attributes(word)) {
        return true;
    }
    // A backend may leave `word` untouched on failure.
    word = 0;
    return false;
}

bool set_console_attributes(Console& console, Attributes word) {
    return console.apply_attributes(word, Change::whole);
}

bool set_foreground(Console& console, ColorIndex index, bool blink) {
    Attributes current = 0;
    if (!console.read_attributes(current)) {
        return false;
    }
    // With 0x1F in force, index 4 and blink give 0x94.
    return console.apply_attributes(with_foreground(current, index, blink), Change::foreground);
}

bool set_background(Console& console, ColorIndex index) {
    Attributes current = 0;
    if (!console.read_attributes(current)) {
        return false;
    }
    // With 0x1F in force, index 12 gives 0xCF.
    return console.apply_attributes(with_background(current, index), Change::background);
}

bool write_console(Console& console, const char* bytes, std::size_t size) {
    return console.write(bytes, size);
}

}  // namespace kolrix::detail
