#include "printer/color_codes.h"

#include <cstddef>
#include <cstdint>

namespace kolrix::detail {

constexpr ColorCode color_codes[] = {
    {"b", 15},   // bold
    {"h", 14},   // highlight
    {"d", 8},    // dimmed
    {"e", 4},    // error
    {"le", 12},  // light error
    {"he", 12},  // highlighted error
    {"s", 2},    // success
    {"ls", 10},  // light success
    {"hs", 10},  // highlighted success
    {"w", 6},    // warning
    {"black", 0},  {"blue", 1},  {"green", 2},     {"cyan", 3},     {"red", 4},     {"magenta", 5}, {"purple", 5},
    {"brown", 6},  {"lgrey", 7}, {"lgray", 7},     {"dgrey", 8},    {"dgray", 8},   {"lblue", 9},   {"lgreen", 10},
    {"lcyan", 11}, {"lred", 12}, {"lmagenta", 13}, {"lpurple", 13}, {"yellow", 14}, {"white", 15},  {nullptr, 0},
};

namespace {

// Codes are looked up in a hash index built at compile time from the table
// and the special codes, so a lookup costs the same whatever the code is. A
// code of up to 8 bytes is packed into one 64-bit key; longer ones are no name.
using Key = std::uint64_t;
constexpr std::size_t max_name_size = sizeof(Key);

// The byte at `bytes`, and the runs of 2 and 4 there, the first byte in the
// lowest bits. Written out so that compilers read a run in one load (a
// loop they read byte by byte, about 10 instructions more a code).
constexpr Key load1(const char* bytes) {
    return Key{static_cast<unsigned char>(bytes[0])};
}
constexpr Key load2(const char* bytes) {
    return load1(bytes) | load1(bytes + 1) << 8;
}
constexpr Key load4(const char* bytes) {
    return load1(bytes) | load1(bytes + 1) << 8 | load1(bytes + 2) << 16 | load1(bytes + 3) << 24;
}

// The name's bytes, the first in the lowest bits: two loads that overlap
// cover 2 to 8 bytes, the bytes they share being the same in both.
constexpr Key pack(const char* bytes, std::size_t size) {
    if (size >= 4) {
        return load4(bytes) | load4(bytes + size - 4) << (8 * (size - 4));
    }
    if (size >= 2) {
        return load2(bytes) | load2(bytes + size - 2) << (8 * (size - 2));
    }
    return size == 1 ? load1(bytes) : 0;
}

struct Slot {
    Key key;
    std::uint8_t size;  // 0 for a free slot; also tells "b" from "b\0"
    CodeMeaning meaning;
};

constexpr std::size_t slot_count = 64;  // a power of two, about twice the codes

// The multiplier is one under which no two codes share a slot (build_index
// checks it), so that a lookup looks at one slot only.
constexpr std::size_t slot(Key key) {
    return static_cast<std::size_t>((key * 0xE8161BE5F79B31EBu) >> 58);
}

constexpr std::string_view background_suffix = "bg";

constexpr bool ends_in_background_suffix(std::string_view code) {
    return code.size() >= background_suffix.size() &&
           code.substr(code.size() - background_suffix.size()) == background_suffix;
}

struct CodeIndex {
    Slot slots[slot_count];
    // False when a name could not be taken: one longer than a key holds, one
    // ending in the background suffix, which the lookup would never try, or
    // one whose slot another code holds.
    bool complete = true;

    constexpr void insert(const char* name, CodeMeaning meaning) {
        const std::string_view code(name);
        if (code.empty() || code.size() > max_name_size || ends_in_background_suffix(code)) {
            complete = false;
            return;
        }
        const std::size_t size = code.size();
        const Key key = pack(name, size);
        Slot& taken = slots[slot(key)];
        if (taken.size != 0) {
            complete = false;
            return;
        }
        taken = {key, static_cast<std::uint8_t>(size), meaning};
    }

    constexpr CodeMeaning find(const char* bytes, std::size_t size) const {
        if (size == 0 || size > max_name_size) {
            return {CodeAction::unrecognised, 0};
        }
        const Key key = pack(bytes, size);
        const Slot& found = slots[slot(key)];
        if (found.key == key && found.size == size) {
            return found.meaning;
        }
        return {CodeAction::unrecognised, 0};
    }
};

constexpr CodeIndex build_index() {
    CodeIndex index{};
    for (const ColorCode* row = color_codes; row->name != nullptr; ++row) {
        index.insert(row->name, {CodeAction::foreground, row->value});
    }
    index.insert("-", {CodeAction::restore, 0});
    index.insert("def", {CodeAction::restore, 0});
    index.insert("blink", {CodeAction::blink_on, 0});
    index.insert("noblink", {CodeAction::blink_off, 0});
    return index;
}

constexpr CodeIndex code_index = build_index();
static_assert(max_name_size + background_suffix.size() == longest_code, "longest_code is a name and \"bg\"");
static_assert(code_index.complete,
              "every color name and special code must be 1 to 8 bytes long, must not end in \"bg\" and must "
              "have a slot of its own (else choose another multiplier)");

}  // namespace

CodeMeaning decode_code(std::string_view code) {
    // No name or special code ends in "bg", so a code with that suffix can
    // only be the background form of a name, and the stem is all to look up.
    if (!ends_in_background_suffix(code)) {
        return code_index.find(code.data(), code.size());
    }
    const CodeMeaning color = code_index.find(code.data(), code.size() - background_suffix.size());
    if (color.action == CodeAction::foreground) {
        return {CodeAction::background, color.index};
    }
    return {CodeAction::unrecognised, 0};
}

}  // namespace kolrix::detail
