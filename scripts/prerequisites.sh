#!/usr/bin/env bash
# Installs, on Debian 12 and as root, the packages that kolrix's build and
# tests use: the one list that the README and .ci/run both point to.
#
#   scripts/prerequisites.sh [build|test] [--list]
#
# build: what the build needs (cmake, make, g++). test, the default: that and
# everything the test command uses, on a minimal Debian 12 about 450 MB to
# download and 2.3 GB once installed, as apt counts them (SI units: 2.1 GiB).
# --list prints the package names instead of installing them, one line, for
# other systems or a look first.
#
# Every package is named: nothing is left to apt's Recommends, so the same list
# works on a minimal Debian 12.
#
# Before it installs, it says how many packages apt will install for the
# missing ones and how much it will download, as apt counts them; then it
# shows apt's progress, downloading and installing. What apt and dpkg print
# besides goes to a log file, shown (its end) only when the install fails.
set -euo pipefail

build=(
    cmake make g++             # the build
)
test=(
    libgtest-dev googletest    # the tests; the Windows build compiles GoogleTest from its sources
    libbenchmark-dev           # the benchmark smoke test
    libfmt-dev                 # fmt's row in the library's bench, beside kolrix's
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
export DEBIAN_FRONTEND=noninteractive LC_ALL=C
echo "missing: ${missing[*]}"
echo "reading the package lists (apt-get update)"
apt-get update -qq

# What apt will do, from its own summary: --print-uris prints it, with the
# files to download, and does nothing. (--assume-no would not stop an install
# that needs nothing beyond the packages named.)
summary=$(apt-get install --print-uris --no-install-recommends "${missing[@]}" 2>&1 || true)
newly=$(sed -n 's/^[0-9]* upgraded, \([0-9]*\) newly installed.*/\1/p' <<<"$summary")
upgraded=$(sed -n 's/^\([0-9]*\) upgraded, [0-9]* newly installed.*/\1/p' <<<"$summary")
download=$(sed -n 's/^Need to get \(.*\) of archives\.$/\1/p' <<<"$summary")
disk=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used\.$/\1/p' <<<"$summary")
if [ -z "$newly" ]; then
    echo "apt-get cannot install them:" >&2
    echo "$summary" >&2
    exit 1
fi
case $download in
'') download="nothing" ;;
*/*) download="${download%%/*} (of ${download#*/}; the rest is already downloaded)" ;;
esac
if [ "${upgraded:-0}" != 0 ]; then
    newly="$newly packages and upgrades $upgraded"
else
    newly="$newly package$([ "$newly" = 1 ] || echo s)"
fi
echo "apt-get installs them with what they need, $newly: $download to download," \
    "${disk:-no more} disk space once installed"

log=$(mktemp "${TMPDIR:-/tmp}/prerequisites.XXXXXX.log")
# progress WHAT: shows apt's progress from its status lines (APT::Status-Fd)
# on standard input: one line kept up to date on a terminal, else a line at
# every tenth.
progress() {
    local what=$1 kind percent text shown=-1
    while IFS=: read -r kind _ percent text; do
        case $kind in
        dlstatus | pmstatus) ;;
        *) continue ;;
        esac
        percent=${percent%%.*}
        if [ -t 1 ]; then
            printf '\r\e[K%s: %3d%% %s' "$what" "$percent" "$text"
        elif [ $((percent / 10)) -gt "$shown" ]; then
            shown=$((percent / 10))
            echo "$what: $percent% $text"
        fi
    done
    if [ -t 1 ]; then
        printf '\r\e[K%s: done\n' "$what"
    fi
}
# apt_install WHAT ARGUMENTS...: apt-get install ARGUMENTS, its progress
# shown as WHAT and everything else it prints in the log; the log's end shown
# if it fails.
apt_install() {
    local what=$1 status
    shift
    set +e
    { apt-get install -y -qq --no-install-recommends -o APT::Status-Fd=3 "$@" 3>&1 >>"$log" 2>&1; } | progress "$what"
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" != 0 ]; then
        echo "apt-get install failed (status $status); the end of its output, all of it in $log:" >&2
        tail -n 40 "$log" >&2
        exit "$status"
    fi
}
apt_install downloading --download-only "${missing[@]}"
apt_install installing "${missing[@]}"
rm -f "$log"
echo "installed: ${missing[*]}"
