#!/usr/bin/env bash
# Builds kolrix.exe with MinGW-w64 and runs its tests on Wine. Exits 77
# (skipped) when the cross compiler or Wine is missing.
set -eu
cd "$1"

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64)
command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
if [ "${#missing[@]}" -gt 0 ]; then
    echo "SKIPPED: the Windows tests need ${missing[*]} (apt-get install ${missing[*]})"
    exit 77
fi

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset windows
cmake --build --preset windows
ctest --preset windows
