// The few kernel32 functions and types this program uses, declared by hand
// so that nothing else of the platform's headers comes along.
#pragma once

namespace kolrix {
namespace win32 {

using Handle = void*;
using Dword = unsigned long;
using Word = unsigned short;
using Bool = int;

// In the 32-bit unsigned long of Windows, -11 wraps to 4294967285, the unsigned form that
// GetStdHandle takes.
constexpr Dword std_output_handle = static_cast<Dword>(-11);
// System messages can hold inserts such as %1; this flag leaves them as text, so FormatMessageA
// needs no arguments.
constexpr Dword format_message_ignore_inserts = 0x00000200;
constexpr Dword format_message_from_system = 0x00001000;
constexpr Dword error_write_fault = 29;
constexpr unsigned code_page_utf8 = 65001;

struct Coord {
    short x;
    short y;
};

// The edges are inclusive: columns 0 to 79 are 80 wide.
struct SmallRect {
    short left;
    short top;
    short right;
    short bottom;
};

// Windows fills this in, so order and sizes must stay those of CONSOLE_SCREEN_BUFFER_INFO: 4 + 4 +
// 2 + 8 + 4 = 22 bytes, with attributes at offset 8.
struct ScreenBufferInfo {
    Coord size;
    Coord cursor_position;
    Word attributes;
    SmallRect window;
    Coord maximum_window_size;
};

}  // namespace win32
}  // namespace kolrix

// clang-format off
extern "C" {
using kolrix::win32::Bool;
using kolrix::win32::Dword;
using kolrix::win32::Handle;
using kolrix::win32::Word;

__declspec(dllimport) Handle __stdcall GetStdHandle(Dword which);
__declspec(dllimport) Bool __stdcall GetConsoleMode(Handle console, Dword* mode);
__declspec(dllimport) Bool __stdcall GetConsoleScreenBufferInfo(Handle console, kolrix::win32::ScreenBufferInfo* info);
__declspec(dllimport) Bool __stdcall SetConsoleTextAttribute(Handle console, Word attributes);
__declspec(dllimport) Bool __stdcall WriteConsoleW(Handle console, const void* characters, Dword count, Dword* written,
                                                   void* reserved);
// A pipe may take fewer bytes than count, so the caller has to go on from what written reports.
__declspec(dllimport) Bool __stdcall WriteFile(Handle file, const void* bytes, Dword count, Dword* written,
                                               void* overlapped);
__declspec(dllimport) Dword __stdcall GetLastError();
__declspec(dllimport) Dword __stdcall FormatMessageA(Dword flags, const void* source, Dword message, Dword language,
                                                     char* buffer, Dword size, void* arguments);
// A character_count of 0 stores nothing and returns the room needed; with an explicit byte_count,
// no closing zero is added.
__declspec(dllimport) int __stdcall MultiByteToWideChar(unsigned code_page, Dword flags, const char* bytes,
                                                        int byte_count, wchar_t* characters, int character_count);
// For UTF-8, default_char and used_default_char must both be null, or the call fails.
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned code_page, Dword flags, const wchar_t* characters,
                                                        int character_count, char* bytes, int byte_count,
                                                        const char* default_char, Bool* used_default_char);
}
// clang-format on
