#!/usr/bin/env bash
# Makes the Windows zip in a Windows build tree and checks what it holds (the
# program, the pages that its README links to, and the library's include/
# and lib/ beside it), and
# that kolrix.exe needs no DLL beyond Windows' own KERNEL32 and msvcrt. Then
# builds a C program against the zip's files as docs/windows.md tells, checks
# that it imports no more, and runs it on Wine. Where pkg-config, which that
# build uses, is missing, the test is skipped after its other checks (see
# missing_tool.sh).
#   zip_test.sh BUILD_DIR WINE
set -eu
# shellcheck source=missing_tool.sh
source "$(dirname "$0")/missing_tool.sh"
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
# shellcheck source=doc_block.sh
source "$(dirname "$0")/doc_block.sh"
wine=$2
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
# windows_imports PROGRAM: the DLLs that PROGRAM imports, sorted, on a line.
windows_imports() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' '
}
imports=$(windows_imports kolrix.exe)
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || { echo "FAILED: kolrix.exe imports $imports"; exit 1; }
echo "kolrix.exe imports $imports"
echo "$zip holds:"
echo "$contents"

# The library guide's C example, built in a folder where the zip is unpacked
# by the command of docs/windows.md as it stands.
command -v pkg-config >/dev/null ||
    missing_tool "the zip test's program built as docs/windows.md tells needs pkg-config (the zip's checks passed)" pkgconf
new_scratch program
cp "$zip" "$program/"
doc_block "$source_dir/docs/library.md" c . > "$program/main.c"
build=$(doc_block "$source_dir/docs/windows.md" sh x86_64-w64-mingw32-gcc-posix)
[ -n "$build" ] || { echo "FAILED: docs/windows.md has no sh block with x86_64-w64-mingw32-gcc-posix"; exit 1; }
(cd "$program" && cmake -E tar xf "$zip" && bash -e <<<"$build") ||
    { echo "FAILED: the program of docs/windows.md does not build against the zip's files"; exit 1; }
imports=$(windows_imports "$program/my_program.exe")
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || { echo "FAILED: the program of docs/windows.md imports $imports"; exit 1; }
(cd "$program" && "$wine" my_program.exe "notes[b].txt" > out.txt)
expected=$'ok notes[b].txt, 100% done\r\nwarning: 100% as typed\r\n'
printf '%s' "$expected" | cmp -s - "$program/out.txt" ||
    { echo "FAILED: the program of docs/windows.md prints $(cat -A "$program/out.txt")"; exit 1; }
echo "the program of docs/windows.md imports $imports and runs on Wine"
