#!/usr/bin/env bash
# The other presets of this project (the sanitizer build, the fuzzer, the
# Windows build on Wine), each in a tree of its own, build/PRESET, for the
# debug build's tests (see tests/CMakeLists.txt).
#
#   preset_test.sh build SOURCE_DIR STAMP_DIR PRESET...
#   preset_test.sh missing SOURCE_DIR PRESET
#
# build: part of the debug build. Configures and builds each PRESET, its
# output in build/PRESET/build.log, shown in part as it goes (the build's
# progress line, one about every fifteen seconds) and its end when the build
# fails. A built preset's tree
# gets STAMP_DIR/PRESET.built, which lets its tests into the debug run; a
# preset whose tools are missing is left unbuilt, and said so.
# missing: the test that stands for a preset that was not built: skipped when
# a tool that the preset needs is missing (see missing_tool.sh), else failed.
set -u
# shellcheck source=missing_tool.sh
source "$(dirname "$0")/missing_tool.sh"
mode=$1
cd "$2" || exit 1

# missing_tools PRESET: the packages that PRESET needs and that are missing,
# into the array missing.
missing_tools() {
    missing=()
    need() {
        command -v "$1" >/dev/null || [ -x "/usr/lib/wine/$1" ] || missing+=("$2")
    }
    case $1 in
    windows)
        need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
        need wine64 wine64
        ;;
    fuzz)
        need clang++ clang
        ;;
    esac
}

if [ "$mode" = missing ]; then
    preset=$3
    missing_tools "$preset"
    if [ "${#missing[@]}" -gt 0 ]; then
        missing_tool "the $preset tests need ${missing[*]}" "${missing[*]}"
    fi
    echo "FAILED: the $preset preset is not built (build/$preset/build.log); cmake --build --preset debug builds it"
    exit 1
fi

stamps=$3
shift 3
# The sub-builds' make is not the debug build's: its job slots stay its own.
unset MAKEFLAGS MFLAGS MAKELEVEL
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

for preset in "$@"; do
    stamp=$stamps/$preset.built
    rm -f "$stamp"
    missing_tools "$preset"
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "$preset: not built, it needs ${missing[*]} (its tests are skipped)"
        continue
    fi
    tree=build/$preset
    log=$tree/build.log
    mkdir -p "$tree"
    start=$SECONDS
    shown=$SECONDS
    {
        # A tree already made is configured again only when the presets
        # changed; the build itself reruns CMake where its files changed.
        if [ ! -e "$tree/CMakeCache.txt" ] || [ CMakePresets.json -nt "$tree/CMakeCache.txt" ]; then
            cmake --preset "$preset" || exit
        fi
        cmake --build --preset "$preset" --parallel "$jobs"
    } 2>&1 | tee "$log" | while IFS= read -r line; do
        if [[ $line == "["* ]] && [ $((SECONDS - shown)) -ge 15 ]; then
            echo "$preset: $line"
            shown=$SECONDS
        fi
    done
    if [ "${PIPESTATUS[0]}" != 0 ]; then
        echo "$preset: the build failed; the end of $log:"
        tail -n 40 "$log"
        exit 1
    fi
    touch "$stamp"
    echo "$preset: built in $((SECONDS - start)) s ($log)"
done
