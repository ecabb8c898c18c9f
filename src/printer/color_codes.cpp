#include "printer/color_codes.h"

namespace kolrix {

const ColorCode color_codes[] = {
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

constexpr std::string_view background_suffix = "bg";

// The first row named `name`, or nullptr.
const ColorCode* find_color(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    for (const ColorCode* row = color_codes; row->name != nullptr; ++row) {
        if (row->name[0] == name[0] && std::string_view(row->name) == name) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace

CodeMeaning decode_code(std::string_view code) {
    // No name ends in "bg", so a code is either a name or a name with the
    // suffix, never both.
    if (const ColorCode* row = find_color(code)) {
        return {CodeAction::foreground, row->value};
    }
    if (code.size() > background_suffix.size() &&
        code.substr(code.size() - background_suffix.size()) == background_suffix) {
        if (const ColorCode* row = find_color(code.substr(0, code.size() - background_suffix.size()))) {
            return {CodeAction::background, row->value};
        }
    }
    if (code == "-" || code == "def") {
        return {CodeAction::restore, 0};
    }
    if (code == "blink") {
        return {CodeAction::blink_on, 0};
    }
    if (code == "noblink") {
        return {CodeAction::blink_off, 0};
    }
    return {CodeAction::unrecognised, 0};
}

}  // namespace kolrix
