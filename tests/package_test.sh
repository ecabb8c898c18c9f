#!/usr/bin/env bash
# Builds the Debian packages (kolrix, the program; libkolrix-dev, the library)
# and the tarball from the release preset, in a tree of its own
# (build/package: the quick start's build/release stays as its user left it),
# counts the program's start-up against a static C program that only writes
# its line, checks the packages' fields and files and has lintian check them,
# installs them with dpkg, runs the installed program, renders its man page,
# builds the consumer (tests/consumer) and its C twin against the installed
# library with pkg-config and with CMake, and removes the packages again.
# Before that, it takes the README's way for a user without root: `cmake
# --install` below ~/.local, and both programs built against the library
# there.
#
# Installing needs root and a system without kolrix packages of its own;
# otherwise the packages are only unpacked into a folder and checked there.
# The packages' dependencies are checked too: none for the static program.
# Skipped where dpkg is missing; where lintian, groff, man or pkg-config is,
# the other checks still run and the test is then skipped unless one failed
# (see missing_tool.sh).
#
#   package_test.sh SOURCE_DIR
set -eu
# shellcheck source=missing_tool.sh
source "$(dirname "$0")/missing_tool.sh"
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
cd "$1"
command -v dpkg-deb >/dev/null || missing_tool "the package test needs dpkg" dpkg
missing=()
for tool in lintian:lintian groff:groff-base man:man-db pkg-config:pkgconf valgrind:valgrind; do
    command -v "${tool%%:*}" >/dev/null || missing+=("$tool")
done

# The release build of this test, apart from the quick start's.
build=build/package

# While this test's own install is in place, this file exists. The install is
# removed when the test ends, fails or is interrupted; a time-out kills the
# test outright, so a later run removes what such a run left behind before it
# looks at anything else.
marker=$build/package-test-installed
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
new_scratch home
new_scratch consumer
trap 'remove_own_install; remove_scratch' EXIT

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset release -B "$build"
cmake --build "$build"
(cd "$build" && cpack) 2>&1 | tee "$build/cpack.log"

deb=$(ls "$build"/kolrix_*.deb)
dev_deb=$(ls "$build"/libkolrix-dev_*.deb)
tarball=$(ls "$build"/kolrix-*.tar.gz)
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# The tarball holds what `cmake --install` puts below its prefix: lib/, not
# Debian's multiarch folder, and none of the files that only the Debian
# packages carry (their changelog, lintian's override).
files=$(tar -tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
expected_files="bin/kolrix
include/kolrix/kolrix.h
lib/cmake/kolrix/kolrix-config-version.cmake
lib/cmake/kolrix/kolrix-config.cmake
lib/cmake/kolrix/kolrix-targets-release.cmake
lib/cmake/kolrix/kolrix-targets.cmake
lib/libkolrix.a
lib/pkgconfig/kolrix.pc
share/doc/kolrix/copyright
share/doc/libkolrix-dev/copyright
share/man/man1/kolrix.1.gz"
[ "$files" = "$expected_files" ] ||
    fail "the tarball's files differ from those of an install below a prefix: $(diff <(echo "$expected_files") <(echo "$files") | grep '^[<>]' | tr '\n' ' ')"
grep -i 'warning' "$build/cpack.log" && fail "cpack warns"

# Start-up: the release program takes at most a tenth more instructions for
# a short line than a static C program that only writes it (bench/floor.c),
# as callgrind counts them (the same count however loaded the machine is),
# both with an empty environment, which glibc reads at start-up.
if command -v valgrind >/dev/null; then
    instructions() {
        env -i "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            sed -n 's/.*refs: *//p' | tr -d ,
    }
    cc -O3 -static -o "$consumer/floor" bench/floor.c
    floor_count=$(instructions "$consumer/floor" httpd: '[lgreen]restarting')
    kolrix_count=$(instructions "$build/kolrix" httpd: '[lgreen]restarting')
    if [ -z "$floor_count" ] || [ -z "$kolrix_count" ] || [ $((kolrix_count * 10)) -gt $((floor_count * 11)) ]; then
        fail "start-up: kolrix takes ${kolrix_count:-?} instructions for a short line, a static C program ${floor_count:-?}"
    fi
fi
# Debian's multiarch folder for this system's libraries, x86_64-linux-gnu on
# x86-64.
multiarch=$(c++ -print-multiarch)
libdir=usr/lib/$multiarch

info=$(dpkg-deb --info "$deb")
for field in 'Package: kolrix' 'Section: utils' 'Maintainer: ' 'Homepage: http' 'Version: ' \
    'Description: echo with colors for consoles and terminals$' ' kolrix prints its arguments'; do
    grep -q "^ $field" <<<"$info" || fail "the package has no '$field'"
done
grep -q '^ Depends:' <<<"$info" && fail "the static program's package depends on: $(grep '^ Depends:' <<<"$info")"
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/kolrix ./usr/share/man/man1/kolrix.1.gz ./usr/share/doc/kolrix/copyright \
    ./usr/share/doc/kolrix/changelog.gz ./usr/share/lintian/overrides/kolrix; do
    grep -q " $path\$" <<<"$contents" || fail "the package has no $path"
done
grep -q 'include/\|\.a$' <<<"$contents" && fail "the program's package holds library files"

info=$(dpkg-deb --info "$dev_deb")
for field in 'Package: libkolrix-dev' 'Section: libdevel' 'Source: kolrix$' 'Version: ' \
    "Description: C and C++ library to print text with kolrix's color codes\$" ' The library of kolrix' \
    'Depends: libstdc++-[0-9][0-9]*-dev$'; do
    grep -q "^ $field" <<<"$info" || fail "the library package has no '$field'"
done
contents=$(dpkg-deb --contents "$dev_deb")
for path in ./usr/include/kolrix/kolrix.h ./$libdir/libkolrix.a ./$libdir/cmake/kolrix/kolrix-config.cmake \
    ./$libdir/cmake/kolrix/kolrix-config-version.cmake ./$libdir/cmake/kolrix/kolrix-targets.cmake \
    ./$libdir/pkgconfig/kolrix.pc ./usr/share/doc/libkolrix-dev/copyright ./usr/share/doc/libkolrix-dev/changelog.gz; do
    grep -q " $path\$" <<<"$contents" || fail "the library package has no $path"
done

# The changelog of both packages: CHANGELOG.md in Debian's format, the newest
# release first, which must be the packages' version.
version=$(dpkg-deb --field "$deb" Version)
for package in "$deb" "$dev_deb"; do
    first=$(dpkg-deb --fsys-tarfile "$package" | tar -xOf - --wildcards './usr/share/doc/*/changelog.gz' | gzip -dc | head -1)
    [ "$first" = "kolrix ($version) unstable; urgency=medium" ] || fail "$package's changelog begins with '$first'"
done

# Debian's own check: no error, no warning. The one deliberate exception, the
# static program, is overridden in the package itself, with its reason.
# (lintian's temporary files go into this test's folder: it leaves one.)
if command -v lintian >/dev/null; then
    mkdir -p "$consumer/lintian"
    tags=$(TMPDIR=$consumer/lintian lintian "$deb" "$dev_deb" 2>/dev/null | grep -v '^[IPX]: ' || true)
    [ -z "$tags" ] || fail "lintian reports: $tags"
fi
overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/lintian/overrides/kolrix)
[ "$(grep -v '^#' <<<"$overrides")" = 'kolrix: statically-linked-binary [usr/bin/kolrix]' ] ||
    fail "lintian's overrides are not the static program's alone: $overrides"
awk '!/^#/ && previous !~ /^# ./ { exit 1 } { previous = $0 }' <<<"$overrides" ||
    fail "an override has no reason on the line above it: $overrides"

# check_programs WHERE RUN PROGRAM C_PROGRAM: the consumer (tests/consumer)
# and its C twin, built WHERE and run through RUN (a function that runs a
# shell command, as the user or here), print their first lines, on stdout and
# on stderr, and the C twin prints data as the consumer does. (The C twin is
# linked as C: that it links at all shows that the install names the C++
# runtime that the library needs.)
check_programs() {
    local where=$1 run=$2 program got expected
    for program in "$3" "$4"; do
        got=$("$run" "$program" 2>/dev/null || true)
        [ "$got" = $'printf first, then kolrix in its colors\n100% as typed [RED]\nand printf after' ] ||
            fail "the program built $where prints '$got'"
        got=$("$run" "$program" 2>&1 >/dev/null || true)
        [ "$got" = 'error: 100% to stderr' ] || fail "the program built $where prints '$got' on stderr"
    done
    got=$("$run" "$4 data" 2>&1 || true)
    expected=$("$run" "$3 data" 2>&1 || true)
    [ "$got" = "$expected" ] && [ -n "$got" ] ||
        fail "the C program built $where prints data as '$got', the C++ one as '$expected'"
}
# run_here COMMAND: runs the shell command COMMAND as this test's user.
run_here() {
    bash -c "$1"
}

# The README's way for a user without root, before any package is installed:
# the build installed below ~/.local, where CMake finds the library through
# CMAKE_PREFIX_PATH and pkg-config through PKG_CONFIG_PATH, and nothing else
# is set. Run as root, the test takes a user's place (nobody, in a home of its
# own), so that a file that the install puts outside the prefix fails as it
# would for a user; that user could not have written this tree, built by root,
# so the one file that the install writes into it, its manifest, is handed
# over.
user=()
if [ "$(id -u)" = 0 ]; then
    user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    chown nobody "$home"
    install -o nobody -m 644 /dev/null "$build/install_manifest.txt"
fi
# as_user COMMAND: runs the shell command COMMAND in this folder as the user,
# with HOME and PATH alone, as after a login.
as_user() {
    env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin "${user[@]}" bash -c "$1"
}
# By whole paths, as cmake takes them: a folder that the user may not enter
# above this one hides the tree even where a relative path reaches it.
if [ "${#user[@]}" -gt 0 ] && ! as_user "test -r '$PWD/$build/cmake_install.cmake' -a -r '$PWD/tests/consumer/main.cpp'"; then
    echo "NOTE: nobody cannot read this tree; installing below a home of its own as $(id -un) instead"
    user=()
    chown "$(id -u)" "$home"
fi
# (~ and $HOME in single quotes are the user's, for the user's shell.)
# shellcheck disable=SC2016,SC2088
if as_user "cmake --install $build --prefix ~/.local" > "$consumer/user-install.log" 2>&1; then
    installed=$(cd "$home/.local" && find . -type f | sed 's|^\./||' | sort)
    [ "$installed" = "$expected_files" ] ||
        fail "cmake --install --prefix ~/.local installs: $(diff <(echo "$expected_files") <(echo "$installed") | grep '^[<>]' | tr '\n' ' ')"
    got=$(as_user '~/.local/bin/kolrix "[lgreen]installed" "[RED]ok"' || true)
    [ "$got" = 'installed [RED]ok' ] || fail "kolrix installed below ~/.local prints '$got'"
    if command -v man >/dev/null; then
        got=$(as_user 'PATH=~/.local/bin:$PATH man -w kolrix' || true)
        [ "$got" = "$home/.local/share/man/man1/kolrix.1.gz" ] ||
            fail "with ~/.local/bin on the PATH, man -w kolrix finds '$got'"
    fi
    if as_user 'cmake -S tests/consumer -B ~/cmake -DCMAKE_PREFIX_PATH="$HOME/.local" && cmake --build ~/cmake &&
        cmake -S tests/consumer/c -B ~/c-cmake -DCMAKE_PREFIX_PATH="$HOME/.local" && cmake --build ~/c-cmake' \
        > "$consumer/user-cmake.log" 2>&1; then
        for tree in cmake c-cmake; do
            found=$(sed -n 's/^kolrix_DIR:PATH=//p' "$home/$tree/CMakeCache.txt")
            [ "$found" = "$home/.local/lib/cmake/kolrix" ] || fail "CMAKE_PREFIX_PATH=~/.local: find_package takes $found"
        done
        check_programs "with find_package from ~/.local" as_user '~/cmake/consumer' '~/c-cmake/c_consumer'
    else
        fail "a program does not build with find_package from ~/.local: $(tail -5 "$consumer/user-cmake.log")"
    fi
    if command -v pkg-config >/dev/null; then
        flags=$(as_user 'PKG_CONFIG_PATH="$HOME/.local/lib/pkgconfig" pkg-config --cflags --libs kolrix' || true)
        [[ $flags == "-I$home/.local/"* ]] ||
            fail "PKG_CONFIG_PATH=~/.local/lib/pkgconfig: pkg-config gives $flags"
        if as_user 'c++ -std=c++17 -o ~/pkg-config-consumer tests/consumer/main.cpp $(PKG_CONFIG_PATH="$HOME/.local/lib/pkgconfig" pkg-config --cflags --libs kolrix) &&
            gcc -std=c11 -o ~/pkg-config-c-consumer tests/consumer/main.c $(PKG_CONFIG_PATH="$HOME/.local/lib/pkgconfig" pkg-config --cflags --libs kolrix)'; then
            check_programs "with pkg-config from ~/.local" as_user '~/pkg-config-consumer' '~/pkg-config-c-consumer'
        else
            fail "a program does not build with pkg-config from ~/.local"
        fi
    fi
else
    fail "cmake --install --prefix ~/.local fails for a user: $(tail -5 "$consumer/user-install.log")"
fi

root=/
if [ "$(id -u)" = 0 ] && ! dpkg-query -W kolrix >/dev/null 2>&1 && ! dpkg-query -W libkolrix-dev >/dev/null 2>&1; then
    touch "$marker"
    dpkg -i "$deb" "$dev_deb"
else
    echo "NOTE: not installing with dpkg -i (that needs root and no kolrix package already installed);" \
        "checking the unpacked packages instead"
    new_scratch root
    dpkg-deb --extract "$deb" "$root"
    dpkg-deb --extract "$dev_deb" "$root"
fi

if [ "$root" = / ] && command -v man >/dev/null; then
    [ "$(man -w kolrix)" = /usr/share/man/man1/kolrix.1.gz ] || fail "man does not find the installed page"
fi
got=$("$root/usr/bin/kolrix" '[lgreen]installed' '[RED]ok')
[ "$got" = 'installed [RED]ok' ] || fail "the installed kolrix prints '$got'"
"$root/usr/bin/kolrix" --help >/dev/null && fail "the installed kolrix --help exits 0"
if command -v groff >/dev/null; then
    page=$(gzip -dc "$root/usr/share/man/man1/kolrix.1.gz")
    warnings=$(groff -man -ww -z <<<"$page" 2>&1)
    [ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
    groff -man -Tascii -P-cbou <<<"$page" 2>/dev/null | grep -q '^COLOR CODES' ||
        fail "the man page renders without its COLOR CODES section"
fi

# A program built against the installed library, as its users build theirs.
# Installed, pkg-config and find_package find the library where they look by
# themselves; unpacked, they are told the folder.
if [ "$root" = / ]; then
    pkg_config_path=
    prefix_path=
else
    pkg_config_path=$root/$libdir/pkgconfig
    prefix_path=$root/usr
fi
if command -v pkg-config >/dev/null; then
    if flags=$(PKG_CONFIG_PATH=$pkg_config_path pkg-config --cflags --libs kolrix) &&
        c++ -std=c++17 -o "$consumer/pkg-config" tests/consumer/main.cpp $flags &&
        gcc -std=c11 -o "$consumer/pkg-config-c" tests/consumer/main.c $flags; then
        check_programs "with pkg-config" run_here "$consumer/pkg-config" "$consumer/pkg-config-c"
    else
        fail "a program does not build with pkg-config against the library package"
    fi
fi
if cmake -S tests/consumer -B "$consumer/cmake" -DCMAKE_PREFIX_PATH="$prefix_path" >/dev/null &&
    cmake --build "$consumer/cmake" >/dev/null &&
    cmake -S tests/consumer/c -B "$consumer/c-cmake" -DCMAKE_PREFIX_PATH="$prefix_path" >/dev/null &&
    cmake --build "$consumer/c-cmake" >/dev/null; then
    check_programs "with find_package" run_here "$consumer/cmake/consumer" "$consumer/c-cmake/c_consumer"
else
    fail "a program does not build with find_package against the library package"
fi

if [ "$failures" -gt 0 ]; then
    exit 1
fi
if [ "${#missing[@]}" -gt 0 ]; then
    missing_tool "the package test's other checks passed; some need ${missing[*]%%:*}" "${missing[*]#*:}"
fi
echo "package checks passed: $deb $dev_deb"
