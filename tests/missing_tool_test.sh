#!/usr/bin/env bash
# Checks what a missing optional tool does, on a PATH that hides tmux: a test
# script skips (exit status 77) with the package to install, and under CI
# fails instead; the configure step names the tool with the tests it leaves
# out, and under CI fails. Also checks that every package that the tests and
# the configure step name is in scripts/prerequisites.sh's list.
#
#   missing_tool_test.sh SOURCE_DIR
set -u
source_dir=$1
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
new_scratch work
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# A folder with every program of the system's folders but tmux.
mkdir "$work/bin"
for dir in /usr/local/bin /usr/bin /bin; do
    for program in "$dir"/*; do
        name=${program##*/}
        [ "$name" = tmux ] || [ -e "$work/bin/$name" ] || ln -s "$program" "$work/bin/$name"
    done
done
hidden=(env -u CI PATH="$work/bin")

"${hidden[@]}" bash "$source_dir/tests/screen_test.sh" /bin/echo > "$work/out" 2>&1
status=$?
[ "$status" = 77 ] && grep -q '^SKIPPED: .*apt-get install tmux' "$work/out" ||
    fail "without CI, a test whose tool is missing ends with status $status, not 77 (skipped): $(cat "$work/out")"
"${hidden[@]}" CI=true bash "$source_dir/tests/screen_test.sh" /bin/echo > "$work/out" 2>&1
status=$?
[ "$status" = 1 ] && grep -q '^FAILED: .*apt-get install tmux' "$work/out" ||
    fail "under CI, a test whose tool is missing ends with status $status, not 1 (failed): $(cat "$work/out")"

# The configure step, with CMake's own search kept out of the system's
# program folders so that it looks on the PATH alone.
configure() {
    rm -rf "$work/build"
    "${hidden[@]}" "$@" cmake -S "$source_dir" -B "$work/build" -DKOLRIX_TEST_PRESETS= -DKOLRIX_BUILD_BENCHMARKS=OFF \
        -DKOLRIX_TEST_PACKAGING=OFF "-DCMAKE_SYSTEM_IGNORE_PATH=/usr/local/bin;/usr/bin;/bin" > "$work/out" 2>&1
}
configure
status=$?
[ "$status" = 0 ] && grep -q 'tmux (apt-get install tmux): the terminal tests' "$work/out" ||
    fail "without CI, configuring without tmux ends with status $status and says: $(tail -20 "$work/out")"
configure CI=true
status=$?
[ "$status" != 0 ] && grep -q 'tmux (apt-get install tmux): the terminal tests' "$work/out" ||
    fail "under CI, configuring without tmux ends with status $status and says: $(tail -20 "$work/out")"

# Every package named as the one to install for a missing tool is one that
# scripts/prerequisites.sh installs (dpkg, which the package test needs, is
# part of every Debian system).
listed=" $(bash "$source_dir/scripts/prerequisites.sh" --list) "
named=$(cd "$source_dir/tests" && {
    sed -n 's/^ *kolrix_need([A-Z_]* [^ ]* \([^ ]*\) .*/\1/p' CMakeLists.txt
    grep -ho 'apt-get install [a-z0-9][a-z0-9+.-]*' CMakeLists.txt ./*.sh | sed 's/apt-get install //'
    sed -n 's/.*missing_tool "[^"]*" \([a-z0-9+.-]*\)$/\1/p' ./*.sh
    sed -n 's/^ *need [^ ]* \([a-z0-9+.-]*\)$/\1/p' preset_test.sh
    sed -n 's/^for tool in \(.*\); do$/\1/p' package_test.sh | tr ' ' '\n' | sed 's/.*://'
} | grep -vx 'dpkg' | sort -u)
[ -n "$named" ] || fail "no package named in the tests: the check saw nothing"
for package in $named; do
    [[ $listed == *" $package "* ]] || fail "the tests name $package, which scripts/prerequisites.sh does not install"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "a missing tool skips, fails under CI, and its package is in the prerequisites: $(tr '\n' ' ' <<<"$named")"
