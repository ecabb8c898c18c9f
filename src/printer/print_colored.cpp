/*
 * Explicitly instantiates the colored print routine for the base Console interface.
 */
#include "printer/print_colored.h"

namespace kolrix::detail {

template void write_colored<Console>(Console& console, std::string_view text);

}  // namespace kolrix::detail
