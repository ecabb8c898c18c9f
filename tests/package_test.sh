#!/usr/bin/env bash
# Builds the Debian packages (kolrix, the program; libkolrix-dev, the library)
# and the tarball from the release preset, checks the packages' fields and
# files, installs them with dpkg, runs the installed program, renders its man
# page, builds a program against the installed library with pkg-config and
# with CMake, and removes the packages again.
#
# Installing needs root and a system without kolrix packages of its own;
# otherwise the packages are only unpacked into a folder and checked there.
# The packages' dependencies are checked too: none for the static program.
# Exits 77 (skipped) where dpkg is missing.
#
#   package_test.sh SOURCE_DIR
set -eu
cd "$1"
if ! command -v dpkg-deb >/dev/null; then
    echo "SKIPPED: the package test needs dpkg"
    exit 77
fi

# While this test's own install is in place, this file exists. The install is
# removed when the test ends, fails or is interrupted; a time-out kills the
# test outright, so a later run removes what such a run left behind before it
# looks at anything else.
marker=build/release/package-test-installed
root=
remove_own_install() {
    if [ -e "$marker" ]; then
        dpkg -r kolrix libkolrix-dev >/dev/null || true
        rm -f "$marker"
    fi
    if [ -n "$root" ] && [ "$root" != / ]; then
        rm -rf "$root"
    fi
}
remove_own_install
trap remove_own_install EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset release
cmake --build --preset release
(cd build/release && cpack)

deb=$(ls build/release/kolrix_*.deb)
dev_deb=$(ls build/release/libkolrix-dev_*.deb)
ls build/release/kolrix-*.tar.gz >/dev/null
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

info=$(dpkg-deb --info "$deb")
for field in 'Package: kolrix' 'Section: utils' 'Maintainer: ' 'Homepage: http' 'Version: ' \
    'Description: echo with colors'; do
    grep -q "^ $field" <<<"$info" || fail "the package has no '$field'"
done
grep -q '^ Depends:' <<<"$info" && fail "the static program's package depends on: $(grep '^ Depends:' <<<"$info")"
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/kolrix ./usr/share/man/man1/kolrix.1 ./usr/share/doc/kolrix/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "the package has no $path"
done
grep -q 'include/\|\.a$' <<<"$contents" && fail "the program's package holds library files"

info=$(dpkg-deb --info "$dev_deb")
for field in 'Package: libkolrix-dev' 'Section: libdevel' 'Version: ' 'Description: echo with colors' \
    ' The C++ library of kolrix'; do
    grep -q "^ $field" <<<"$info" || fail "the library package has no '$field'"
done
contents=$(dpkg-deb --contents "$dev_deb")
for path in ./usr/include/kolrix/kolrix.h ./usr/lib/libkolrix.a ./usr/lib/cmake/kolrix/kolrix-config.cmake \
    ./usr/lib/cmake/kolrix/kolrix-config-version.cmake ./usr/lib/cmake/kolrix/kolrix-targets.cmake \
    ./usr/lib/pkgconfig/kolrix.pc ./usr/share/doc/libkolrix-dev/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "the library package has no $path"
done

root=/
if [ "$(id -u)" = 0 ] && ! dpkg-query -W kolrix >/dev/null 2>&1 && ! dpkg-query -W libkolrix-dev >/dev/null 2>&1; then
    touch "$marker"
    dpkg -i "$deb" "$dev_deb"
else
    echo "NOTE: not installing with dpkg -i (that needs root and no kolrix package already installed);" \
        "checking the unpacked packages instead"
    root=$(mktemp -d)
    dpkg-deb --extract "$deb" "$root"
    dpkg-deb --extract "$dev_deb" "$root"
fi

if [ "$root" = / ] && command -v man >/dev/null; then
    [ "$(man -w kolrix)" = /usr/share/man/man1/kolrix.1 ] || fail "man does not find the installed page"
fi
got=$("$root/usr/bin/kolrix" '[lgreen]installed' '[RED]ok')
[ "$got" = 'installed [RED]ok' ] || fail "the installed kolrix prints '$got'"
"$root/usr/bin/kolrix" --help >/dev/null && fail "the installed kolrix --help exits 0"
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$root/usr/share/man/man1/kolrix.1" 2>&1)
    [ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
    groff -man -Tascii -P-cbou "$root/usr/share/man/man1/kolrix.1" 2>/dev/null | grep -q '^COLOR CODES' ||
        fail "the man page renders without its COLOR CODES section"
else
    echo "NOTE: groff is missing, the man page was not rendered"
fi

# A program built against the installed library, as its users build theirs.
consumer=$(mktemp -d)
trap 'remove_own_install; rm -rf "$consumer"' EXIT
if command -v pkg-config >/dev/null; then
    flags=$(PKG_CONFIG_PATH=$root/usr/lib/pkgconfig pkg-config --cflags --libs kolrix) &&
        c++ -std=c++17 -o "$consumer/pkg-config" tests/consumer/main.cpp $flags ||
        fail "a program does not build with pkg-config against the library package"
    got=$("$consumer/pkg-config" 2>&1 >/dev/null)
    [ "$got" = 'error: 100% to stderr' ] || fail "the program built with pkg-config prints '$got'"
fi
cmake -S tests/consumer -B "$consumer/cmake" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null &&
    cmake --build "$consumer/cmake" >/dev/null ||
    fail "a program does not build with find_package against the library package"
got=$("$consumer/cmake/consumer" 2>/dev/null)
[ "$got" = $'printf first, then kolrix in its colors\n100% as typed [RED]\nand printf after' ] ||
    fail "the program built with find_package prints '$got'"

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "package checks passed: $deb $dev_deb"
