/*
 * Converts UTF-16 arguments to owned UTF-8 strings, then builds the null-terminated pointer array
 * over them.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "front/windows_arguments.h"

namespace kolrix::detail {

Utf8Arguments::Utf8Arguments(int argc, const wchar_t* const* argv) {
    words_.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        // The size includes the terminating zero; unpaired surrogates become U+FFFD.
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        // A failed conversion gives one byte, cut off below, so the argument becomes empty and
        // later ones keep their index.
        std::string word(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0) {
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, word.data(), size, nullptr, nullptr);
        }
        word.resize(word.size() - 1);
        words_.push_back(std::move(word));
    }
    // Pointers are taken once all strings are in place, as moving a short string can move its
    // characters.
    for (const std::string& word : words_) {
        pointers_.push_back(word.c_str());
    }
    pointers_.push_back(nullptr);
}

}  // namespace kolrix::detail
