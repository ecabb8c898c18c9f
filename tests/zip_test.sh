#!/usr/bin/env bash
# Makes the Windows zip in a Windows build tree and checks what it holds.
#   zip_test.sh BUILD_DIR
set -eu
cd "$1"
cpack -G ZIP
zip=$(ls kolrix-*.zip)
contents=$(cmake -E tar tf "$zip")
for file in kolrix.exe README.md LICENSE; do
    grep -q "/$file\$" <<<"$contents" || { echo "FAILED: $zip has no $file"; exit 1; }
done
echo "$zip holds:"
echo "$contents"
