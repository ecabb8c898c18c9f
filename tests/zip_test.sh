#!/usr/bin/env bash
# Makes the Windows zip in a Windows build tree and checks what it holds (the
# program, the pages that its README links to, and the library's include/
# and lib/ beside it), and
# that kolrix.exe needs no DLL beyond Windows' own KERNEL32 and msvcrt.
#   zip_test.sh BUILD_DIR
set -eu
cd "$1"
cpack -G ZIP
zip=$(ls kolrix-*.zip)
contents=$(cmake -E tar tf "$zip")
for file in kolrix.exe README.md LICENSE include/kolrix/kolrix.h lib/libkolrix.a lib/cmake/kolrix/kolrix-config.cmake \
    lib/pkgconfig/kolrix.pc; do
    grep -q "/$file\$" <<<"$contents" || { echo "FAILED: $zip has no $file"; exit 1; }
done
# Every page and picture that the README and its pages link to, where the
# link says: (name) in Markdown, relative to the page that links.
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' CMakeCache.txt)
for page in README.md docs/windows.md docs/library.md docs/developing.md docs/performance.md; do
    for link in $(grep -o '](\([^):#]*\))' "$source_dir/$page" | sed 's/^](\(.*\))$/\1/'); do
        target=$(cd "$(dirname "$source_dir/$page")" && realpath -m --relative-to="$source_dir" "$link")
        grep -q "/$target\$" <<<"$contents" || { echo "FAILED: $page links to $link, which $zip does not hold"; exit 1; }
    done
done
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
    imports=$(x86_64-w64-mingw32-objdump -p kolrix.exe | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || { echo "FAILED: kolrix.exe imports $imports"; exit 1; }
    echo "kolrix.exe imports $imports"
fi
echo "$zip holds:"
echo "$contents"
