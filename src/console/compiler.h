// What kolrix asks of the compilers beyond standard C++.
#pragma once

// Inlines a function that the compiler would leave as a call: for the few
// on the library's path whose calls measured as a cost of their own (each
// use says what it saves). Plain `inline` elsewhere.
#if defined(__GNUC__) || defined(__clang__)
#define KOLRIX_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define KOLRIX_ALWAYS_INLINE __forceinline
#else
#define KOLRIX_ALWAYS_INLINE inline
#endif
