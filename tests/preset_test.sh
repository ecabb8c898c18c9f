#!/usr/bin/env bash
# Configures, builds and tests another preset of this project in a tree of
# its own: the sanitizer build, the fuzzer, the Windows build on Wine.
# Skipped when a tool that preset needs is missing (see missing_tool.sh).
#
#   preset_test.sh SOURCE_DIR PRESET
set -eu
# shellcheck source=missing_tool.sh
source "$(dirname "$0")/missing_tool.sh"
cd "$1"
preset=$2

missing=()
need() {
    command -v "$1" >/dev/null || [ -x "/usr/lib/wine/$1" ] || missing+=("$2")
}
case $preset in
windows)
    need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
    need wine64 wine64
    ;;
fuzz)
    need clang++ clang
    ;;
esac
if [ "${#missing[@]}" -gt 0 ]; then
    missing_tool "the $preset tests need ${missing[*]}" "${missing[*]}"
fi

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
