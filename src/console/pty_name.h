// The names of the terminals of Git Bash, MSYS2 and Cygwin.
//
// Their terminals (mintty and the like) are no Windows console: a native
// program started there gets, as its standard streams, the ends of a named
// pipe whose name tells that it is a pty, unless the terminal runs it in a
// pseudo console, which is a console like any other. Pure, so that it is
// tested on every platform; the Windows console layer asks the system for
// the name.
#pragma once

#include <string_view>

namespace kolrix::detail {

// Whether `name`, as GetFileInformationByHandleEx(FileNameInfo) reports it
// for a named pipe, is the pty of those terminals: exactly `\msys-` or
// `\cygwin-`, 16 hexadecimal digits, `-pty`, a decimal number, then
// `-to-master` or `-from-master`, then nothing or `-nat`. Cygwin 3.2 and
// later (with Git for Windows and MSYS2 built on it) give a native program
// the `-nat` pipes, where the plain names are their own programs'; earlier
// versions give it the plain ones. Their pipes between two programs
// (`\msys-<hex>-<pid>-pipe-...`) and names that merely contain "pty" are not.
bool is_msys_pty_name(std::wstring_view name);

}  // namespace kolrix::detail
