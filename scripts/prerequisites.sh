#!/usr/bin/env bash
# Installs, on Debian 12 and as root, the packages that kolrix's build and
# tests use: the one list that the README and .ci/run both point to.
#
#   scripts/prerequisites.sh [build|test] [--list]
#
# build: what the build needs (cmake, make, g++). test, the default: that and
# everything the test command uses, on a minimal Debian 12 about 470 MB to
# download and 2.4 GB once installed, as apt counts them (SI units: 2.2 GiB).
# --list prints the package names instead of installing them, one line, for
# other systems or a look first.
#
# Every package is named: nothing is left to apt's Recommends, so the same list
# works on a minimal Debian 12.
set -euo pipefail

build=(
    cmake make g++             # the build
)
test=(
    libgtest-dev googletest    # the tests; the Windows build compiles GoogleTest from its sources
    libbenchmark-dev           # the benchmark smoke test
    pkgconf                    # building a program against the library with pkg-config
    clang libclang-rt-14-dev   # the fuzzer (libFuzzer and the sanitizers' runtime)
    tmux valgrind              # terminal tests, memcheck
    strace                     # counting the library's writes
    git                        # the README's FetchContent block, which clones
    clang-format               # the layout check
    groff-base man-db          # the man page check
    lintian                    # Debian's own check of the packages
    g++-mingw-w64-x86-64 wine64  # the Windows build and its tests
    locales                    # German and Russian locales for Wine's messages
)

what=test
list=
for argument in "$@"; do
    case $argument in
    build | test) what=$argument ;;
    --list) list=1 ;;
    *)
        echo "usage: $0 [build|test] [--list]" >&2
        exit 2
        ;;
    esac
done
packages=("${build[@]}")
if [ "$what" = test ]; then
    packages+=("${test[@]}")
fi
if [ -n "$list" ]; then
    echo "${packages[*]}"
    exit
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$package")
    fi
done
if [ "${#missing[@]}" -eq 0 ]; then
    echo "all of them are installed: ${packages[*]}"
    exit
fi
if [ "$(id -u)" != 0 ]; then
    echo "installing needs root: run $0 $* as root (or with sudo, where it is installed and set up for you)," \
        "or as root: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
