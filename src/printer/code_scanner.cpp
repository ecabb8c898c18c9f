/*
 * Instantiates paint_text for Console once, matching the header's extern template.
 */
#include "printer/code_scanner.h"

namespace kolrix::detail {

template void paint_text<Console>(Console& console, std::string_view text);

}  // namespace kolrix::detail
