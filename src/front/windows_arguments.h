// The command line of a Windows process, as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace kolrix::detail {

class Utf8Arguments {
public:
    Utf8Arguments(int argc, const wchar_t* const* argv);

    // argc entries and a null pointer, like the argv of main.
    const char* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<const char*> pointers_;
};

}  // namespace kolrix::detail
