// The few kernel32 functions and types this program uses, declared by hand
// so that nothing else of the platform's headers comes along.
#pragma once

namespace kolrix {
namespace win32 {

using Handle = void*;
using Dword = unsigned long;
using Word = unsigned short;
using Bool = int;

constexpr Dword std_output_handle = static_cast<Dword>(-11);
constexpr Dword format_message_ignore_inserts = 0x00000200;
constexpr Dword format_message_from_system = 0x00001000;
constexpr Dword error_write_fault = 29;

struct Coord {
    short x;
    short y;
};

struct SmallRect {
    short left;
    short top;
    short right;
    short bottom;
};

struct ScreenBufferInfo {
    Coord size;
    Coord cursor_position;
    Word attributes;
    SmallRect window;
    Coord maximum_window_size;
};

}  // namespace win32
}  // namespace kolrix

extern "C" {
__declspec(dllimport) kolrix::win32::Handle __stdcall GetStdHandle(kolrix::win32::Dword which);
__declspec(dllimport) kolrix::win32::Bool
    __stdcall GetConsoleMode(kolrix::win32::Handle console, kolrix::win32::Dword* mode);
__declspec(dllimport) kolrix::win32::Bool
    __stdcall GetConsoleScreenBufferInfo(kolrix::win32::Handle console, kolrix::win32::ScreenBufferInfo* info);
__declspec(dllimport) kolrix::win32::Bool
    __stdcall SetConsoleTextAttribute(kolrix::win32::Handle console, kolrix::win32::Word attributes);
__declspec(dllimport) kolrix::win32::Bool
    __stdcall WriteConsoleA(kolrix::win32::Handle console, const void* characters, kolrix::win32::Dword count,
                            kolrix::win32::Dword* written, void* reserved);
__declspec(dllimport) kolrix::win32::Bool
    __stdcall WriteFile(kolrix::win32::Handle file, const void* bytes, kolrix::win32::Dword count,
                        kolrix::win32::Dword* written, void* overlapped);
__declspec(dllimport) kolrix::win32::Dword __stdcall GetLastError();
__declspec(dllimport) kolrix::win32::Dword
    __stdcall FormatMessageA(kolrix::win32::Dword flags, const void* source, kolrix::win32::Dword message,
                             kolrix::win32::Dword language, char* buffer, kolrix::win32::Dword size, void* arguments);
}
