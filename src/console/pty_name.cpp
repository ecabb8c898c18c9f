#include "console/pty_name.h"

#include <cstddef>

namespace kolrix::detail {
namespace {

// Takes `prefix` off the front of `name`; false, and `name` unchanged, when
// it is not there.
bool take(std::wstring_view& name, std::wstring_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    name.remove_prefix(prefix.size());
    return true;
}

bool is_hex_digit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

bool is_decimal_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Takes the longest run of digits off the front of `name`; returns how many.
template <typename IsDigit>
std::size_t take_digits(std::wstring_view& name, IsDigit is_digit) {
    std::size_t count = 0;
    while (count < name.size() && is_digit(name[count])) {
        ++count;
    }
    name.remove_prefix(count);
    return count;
}

// The installation's key: 16 hexadecimal digits.
constexpr std::size_t key_digits = 16;

}  // namespace

bool is_msys_pty_name(std::wstring_view name) {
    if (!take(name, L"\\msys-") && !take(name, L"\\cygwin-")) {
        return false;
    }
    if (take_digits(name, is_hex_digit) != key_digits || !take(name, L"-pty")) {
        return false;
    }
    if (take_digits(name, is_decimal_digit) == 0) {
        return false;
    }
    if (!take(name, L"-to-master") && !take(name, L"-from-master")) {
        return false;
    }
    // Only the endings known are taken, where other programs take anything
    // after `-master`. The name is all there is to go on: a pipe of another
    // kind, or of a later form whose reader may want something else, would
    // get escape sequences as text, where a pty refused here loses only its
    // colors. So a new form is added when it is known, not guessed.
    return name.empty() || name == L"-nat";
}

}  // namespace kolrix::detail
