#!/usr/bin/env bash
# Checks that the C and C++ sources follow .clang-format. Exits 77 (skipped)
# where clang-format is missing.
#   format_test.sh SOURCE_DIR
set -eu
cd "$1"
if ! command -v clang-format >/dev/null; then
    echo "SKIPPED: the layout check needs clang-format"
    exit 77
fi
files=$(find include src tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c')
clang-format --dry-run -Werror $files || { echo "to mend: clang-format -i" $files; exit 1; }
echo "all sources follow .clang-format"
