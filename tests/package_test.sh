#!/usr/bin/env bash
# Builds the Debian package and the tarball from the release preset, checks
# the package's fields, installs it with dpkg, runs the installed program,
# renders its man page and removes the package again.
#
# Installing needs root and a system without a kolrix package of its own;
# otherwise the package is only unpacked into a folder and checked there. The
# package's dependencies are checked too: none for the static program.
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
        dpkg -r kolrix >/dev/null || true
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

root=/
if [ "$(id -u)" = 0 ] && ! dpkg-query -W kolrix >/dev/null 2>&1; then
    touch "$marker"
    dpkg -i "$deb"
else
    echo "NOTE: not installing with dpkg -i (that needs root and no kolrix package already installed);" \
        "checking the unpacked package instead"
    root=$(mktemp -d)
    dpkg-deb --extract "$deb" "$root"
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

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "package checks passed: $deb"
