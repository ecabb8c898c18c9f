#!/usr/bin/env bash
# Checks that the C and C++ sources follow .clang-format. Skipped where
# clang-format is missing (see missing_tool.sh).
#   format_test.sh SOURCE_DIR
set -eu
# shellcheck source=missing_tool.sh
source "$(dirname "$0")/missing_tool.sh"
cd "$1"
command -v clang-format >/dev/null || missing_tool "the layout check needs clang-format" clang-format
files=$(find include src tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c')
clang-format --dry-run -Werror $files || { echo "to mend: clang-format -i" $files; exit 1; }
echo "all sources follow .clang-format"
