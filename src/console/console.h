// The console seam: what a console must do for the printer.
//
// A backend supplies three primitives (read the attribute word, apply a new
// one, write bytes). The five console operations below are built on them once,
// so the attribute arithmetic is the same for every backend: the Windows
// console, the ANSI console (escape sequences, for a terminal and for the
// library's streams) and the recording console of the tests. The painter
// uses the five, and for a line end under a background the
// primitives themselves: the word in force read, and put back after it with
// the kind of change that tells a terminal what it is (Change).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/compiler.h"

namespace kolrix::detail {

// The console's character attribute word. Bits 0-3 are the foreground color
// index, bits 4-7 the background color index (0x80 is the background
// intensity bit, which "blink" sets), bits 8-15 further console flags.
using Attributes = std::uint16_t;

// A 4-bit color index: bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity.
using ColorIndex = std::uint8_t;

// How a new attribute word came about. A backend that cannot set the word
// as such (a terminal) uses it to tell an explicit color from a restore.
enum class Change : unsigned char {
    whole,       // a saved word put back as it was
    foreground,  // the foreground nibble was set to an explicit color
    background,  // the background nibble was set to an explicit color
    line_end,    // a saved word put back for a line end, as `whole`; the
                 // colors in force come back after it with `resumed`
    resumed,     // the colors in force before the last `line_end`, again
};

class Console {
public:
    // Reads the current attribute word; false when no console is attached.
    virtual bool read_attributes(Attributes& word) = 0;
    // Makes `word` the attribute for everything written from now on.
    virtual bool apply_attributes(Attributes word, Change change) = 0;
    // Writes `size` bytes exactly as given, zero bytes included.
    virtual bool write(const char* bytes, std::size_t size) = 0;

protected:
    Console() = default;
    Console(const Console&) = default;
    Console& operator=(const Console&) = default;
    ~Console() = default;
};

// The attribute arithmetic. Both keep only the low byte of the current word.
// The foreground keeps the background nibble (its 0x80 included) and can only
// add 0x80 through `blink`, never clear it.
constexpr Attributes with_foreground(Attributes current, ColorIndex index, bool blink) {
    return static_cast<Attributes>((index & 0x0F) | (current & 0xF0) | (blink ? 0x80 : 0));
}

// The background keeps the foreground nibble; indexes 8-15 set 0x80.
constexpr Attributes with_background(Attributes current, ColorIndex index) {
    return static_cast<Attributes>(((index & 0x0F) << 4) | (current & 0x0F));
}

// The five console operations. Each returns whether it succeeded. Inline,
// and for any console type: on a final one the calls are direct, which the
// library's format pattern uses (see BasicPainter).

// Stores the current word, or 0 when it cannot be read.
template <typename AnyConsole>
bool get_console_attributes(AnyConsole& console, Attributes& word) {
    if (console.read_attributes(word)) {
        return true;
    }
    word = 0;
    return false;
}

// Sets exactly `word`, all 16 bits.
template <typename AnyConsole>
bool set_console_attributes(AnyConsole& console, Attributes word) {
    return console.apply_attributes(word, Change::whole);
}

// Reads the current word and sets it with a new foreground; sets nothing when
// the read fails. (Inlined where it is used: about 20 instructions fewer for
// a foreground code on a terminal.)
template <typename AnyConsole>
KOLRIX_ALWAYS_INLINE bool set_foreground(AnyConsole& console, ColorIndex index, bool blink) {
    Attributes current = 0;
    return console.read_attributes(current) &&
           console.apply_attributes(with_foreground(current, index, blink), Change::foreground);
}

// Reads the current word and sets it with a new background; sets nothing when
// the read fails.
template <typename AnyConsole>
bool set_background(AnyConsole& console, ColorIndex index) {
    Attributes current = 0;
    return console.read_attributes(current) &&
           console.apply_attributes(with_background(current, index), Change::background);
}

template <typename AnyConsole>
bool write_console(AnyConsole& console, const char* bytes, std::size_t size) {
    return console.write(bytes, size);
}

}  // namespace kolrix::detail
