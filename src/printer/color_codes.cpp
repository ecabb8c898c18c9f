#include "printer/color_codes.h"

#include <cstddef>
#include <cstdint>

namespace kolrix::detail {

// A new name needs its row here, before the closing row, and nowhere else in
// the sources (the README and docs/kolrix.1 list the names for users): the
// build finds a hash for the index below that holds it.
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

struct SpecialCode {
    const char* name;
    CodeMeaning meaning;
};

constexpr SpecialCode special_codes[] = {
    {"-", {CodeAction::restore, 0}},
    {"def", {CodeAction::restore, 0}},
    {"blink", {CodeAction::blink_on, 0}},
    {"noblink", {CodeAction::blink_off, 0}},
};

// Counted with sizeof: <iterator>, for std::size, would double this file's
// compile time.
constexpr std::size_t name_count = sizeof color_codes / sizeof color_codes[0] - 1;  // less the closing row
constexpr std::size_t code_count = name_count + sizeof special_codes / sizeof special_codes[0];

constexpr const char* code_name(std::size_t code) {
    return code < name_count ? color_codes[code].name : special_codes[code - name_count].name;
}

constexpr CodeMeaning code_meaning(std::size_t code) {
    if (code < name_count) {
        return {CodeAction::foreground, color_codes[code].value};
    }
    return special_codes[code - name_count].meaning;
}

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
// cover 2 to 8 bytes, the bytes they share being the same in both. Names
// hold no zero byte, so two names have the same key only if they are the
// same name.
constexpr Key pack(const char* bytes, std::size_t size) {
    if (size >= 4) {
        return load4(bytes) | load4(bytes + size - 4) << (8 * (size - 4));
    }
    if (size >= 2) {
        return load2(bytes) | load2(bytes + size - 2) << (8 * (size - 2));
    }
    return size == 1 ? load1(bytes) : 0;
}

constexpr std::string_view background_suffix = "bg";

constexpr bool ends_in_background_suffix(std::string_view code) {
    return code.size() >= background_suffix.size() &&
           code.substr(code.size() - background_suffix.size()) == background_suffix;
}

// The closing row is the table's last, and the only one without a name:
// the names are counted up to it, and a loop over the table stops there.
constexpr bool closing_row_last() {
    for (std::size_t row = 0; row < name_count; ++row) {
        if (color_codes[row].name == nullptr) {
            return false;
        }
    }
    return color_codes[name_count].name == nullptr;
}

// Whether every code can be taken: 1 to 8 bytes, so that its key holds it,
// not ending in the background suffix, which the lookup would never try, and
// a name's color one of the 16.
constexpr bool every_code_fits() {
    if (!closing_row_last()) {
        return false;
    }
    for (std::size_t code = 0; code < code_count; ++code) {
        const std::string_view name(code_name(code));
        if (name.empty() || name.size() > max_name_size || ends_in_background_suffix(name) ||
            code_meaning(code).index > 15) {
            return false;
        }
    }
    return true;
}

struct CodeKeys {
    Key keys[code_count]{};
    bool distinct = true;
};

constexpr CodeKeys code_keys() {
    CodeKeys found{};
    for (std::size_t code = 0; code < code_count; ++code) {
        const std::string_view name(code_name(code));
        found.keys[code] = pack(name.data(), name.size());
        for (std::size_t before = 0; before < code; ++before) {
            found.distinct = found.distinct && found.keys[before] != found.keys[code];
        }
    }
    return found;
}

// A code's slot is the top bits of its key times an odd multiplier, one
// under which no two codes share a slot, so that a lookup looks at one slot
// only. The build looks for that multiplier itself: so that a new name costs
// its row in the table alone, and no one has to search for a number by hand.
struct Hash {
    std::uint64_t multiplier;
    unsigned slot_bits;  // the slot count is 2 to this power
    bool found;
};

constexpr std::size_t slot(Key key, const Hash& hash) {
    return static_cast<std::size_t>((key * hash.multiplier) >> (64 - hash.slot_bits));
}

// The search tries a fixed sequence of multipliers, splitmix64 from a fixed
// seed, so that every compiler finds the same one. For n codes in m slots a
// multiplier will do with a chance of (1 - 1/m)(1 - 2/m)...(1 - (n-1)/m), so
// the slot count sets the search's length. At 64 slots that is one in about
// 54,000 for the first release's 34 codes (12.8 million of clang's constexpr
// steps, where -fconstexpr-steps stops at 1,048,576 and MSVC's
// /constexpr:steps at 100,000; GCC gives up too) and one in 8.6 million for
// 40; at 128 slots, one in 125 for 34 codes (19,475 clang steps). So the
// search starts at the smallest slot count, 64 or more, at which n(n-1)/2 is
// at most 4.5 m (at worst one in about 140), and doubles the slot count
// where `tries_per_slot_count` are not enough. A lookup costs the same at any
// slot count; the index takes 16 bytes a slot.
constexpr unsigned min_slot_bits = 6;
constexpr unsigned max_slot_bits = 10;
constexpr int tries_per_slot_count = 256;
constexpr std::uint64_t search_seed = 0;

constexpr std::uint64_t next_multiplier(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t mixed = state;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
    return (mixed ^ (mixed >> 31)) | 1;
}

constexpr bool separates(const CodeKeys& codes, const Hash& hash) {
    std::uint64_t taken[(std::size_t{1} << max_slot_bits) / 64]{};
    for (const Key key : codes.keys) {
        const std::size_t at = slot(key, hash);
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        if ((taken[at / 64] & bit) != 0) {
            return false;
        }
        taken[at / 64] |= bit;
    }
    return true;
}

constexpr Hash find_hash() {
    // With a code that does not fit or two that are the same no multiplier
    // will do; the static_asserts below say which.
    const Hash none{1, max_slot_bits, false};
    if (!every_code_fits()) {
        return none;
    }
    const CodeKeys codes = code_keys();
    if (!codes.distinct) {
        return none;
    }
    unsigned bits = min_slot_bits;
    while (code_count * (code_count - 1) > 9 * (std::size_t{1} << bits) && bits < max_slot_bits) {
        ++bits;
    }
    for (; bits <= max_slot_bits; ++bits) {
        std::uint64_t state = search_seed;
        for (int tries = 0; tries < tries_per_slot_count; ++tries) {
            const Hash hash{next_multiplier(state), bits, true};
            if (separates(codes, hash)) {
                return hash;
            }
        }
    }
    return none;
}

constexpr Hash code_hash = find_hash();
constexpr std::size_t slot_count = std::size_t{1} << code_hash.slot_bits;

struct Slot {
    Key key;
    std::uint8_t size;  // 0 for a free slot; also tells "b" from "b\0"
    CodeMeaning meaning;
};

struct CodeIndex {
    Slot slots[slot_count];

    constexpr CodeMeaning find(const char* bytes, std::size_t size) const {
        if (size == 0 || size > max_name_size) {
            return {CodeAction::unrecognised, 0};
        }
        const Key key = pack(bytes, size);
        const Slot& found = slots[slot(key, code_hash)];
        if (found.key == key && found.size == size) {
            return found.meaning;
        }
        return {CodeAction::unrecognised, 0};
    }
};

constexpr CodeIndex build_index() {
    CodeIndex index{};
    for (std::size_t code = 0; code_hash.found && code < code_count; ++code) {
        const std::string_view name(code_name(code));
        const Key key = pack(name.data(), name.size());
        index.slots[slot(key, code_hash)] = {key, static_cast<std::uint8_t>(name.size()), code_meaning(code)};
    }
    return index;
}

constexpr CodeIndex code_index = build_index();
static_assert(closing_row_last(), "color_codes must end with the row {nullptr, 0}, after every name");
static_assert(max_name_size + background_suffix.size() == longest_code, "longest_code is a name and \"bg\"");
static_assert(!closing_row_last() || every_code_fits(),
              "every color name and special code must be 1 to 8 bytes long and must not end in \"bg\", and "
              "every color must be 0 to 15");
static_assert(!every_code_fits() || code_keys().distinct,
              "two rows of color_codes (or a row and a special code) have the same name");
static_assert(!every_code_fits() || !code_keys().distinct || code_hash.found,
              "no multiplier found that gives every code a slot of its own: raise max_slot_bits (or "
              "tries_per_slot_count) in this file");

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
