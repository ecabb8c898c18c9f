#include "printer/print_colored.h"

namespace kolrix::detail {

void write_colored(Console& console, std::string_view text) {
    Painter painter(console);
    CodeScanner<Painter> scanner(painter);
    scanner.scan(text.data(), text.size(), true);
    painter.finish();
}

}  // namespace kolrix::detail
