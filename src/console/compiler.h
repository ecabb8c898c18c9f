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

// Keeps a function a call of its own: for the few whose large buffers on the
// stack would otherwise join their caller's frame, which every call of the
// library then takes, used or not.
#if defined(__GNUC__) || defined(__clang__)
#define KOLRIX_NOINLINE [[gnu::noinline]]
#elif defined(_MSC_VER)
#define KOLRIX_NOINLINE __declspec(noinline)
#else
#define KOLRIX_NOINLINE
#endif
