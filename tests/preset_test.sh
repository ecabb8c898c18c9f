#!/usr/bin/env bash
# Configures, builds and tests another preset of this project in a tree of
# its own: the sanitizer build, the fuzzer, the Windows build on Wine.
# Exits 77 (skipped) when a tool that preset needs is missing.
#
#   preset_test.sh SOURCE_DIR PRESET
set -eu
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
    echo "SKIPPED: the $preset tests need ${missing[*]} (apt-get install ${missing[*]})"
    exit 77
fi

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
