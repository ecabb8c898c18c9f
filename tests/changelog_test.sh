#!/usr/bin/env bash
# Checks cmake/debian_changelog.cmake, which writes CHANGELOG.md as the
# packages' Debian changelog: what it makes of releases, kinds of change,
# items and their continued lines, and what it refuses.
#
#   changelog_test.sh SOURCE_DIR
set -u
script=$1/cmake/debian_changelog.cmake
# shellcheck source=scratch.sh
source "$(dirname "$0")/scratch.sh"
new_scratch work
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# convert VERSION MARKDOWN: runs the script; its Debian changelog is in
# $work/changelog and its messages in $work/messages.
convert() {
    printf '%s' "$2" > "$work/CHANGELOG.md"
    rm -f "$work/changelog"
    cmake -DCHANGELOG="$work/CHANGELOG.md" -DOUTPUT="$work/changelog" -DPACKAGE=kolrix -DVERSION="$1" \
        "-DMAINTAINER=A Developer <a@example.org>" -P "$script" > "$work/messages" 2>&1
}

trailer() {
    echo " -- A Developer <a@example.org>  $1 00:00:00 +0000"
}

# Two releases after an unreleased section and the introduction, with ';',
# '[' and ']' that CMake's lists would split or join; a date in a leap year
# and one in January, for the day of the week.
convert 1.1.0 '# Changelog

An introduction; with [a link](https://example.org) and a lone [.

## [Unreleased]

- not released; left out

## [1.1.0] - 2024-02-29

### Fixed

- A lone `[` is printed as typed; so is `]`,
  and this line goes on with the item.
- Second item.

### Added

- Third item.

## [1.0.0] - 2023-01-01

- An item without a kind.
  Continued.

[1.1.0]: https://example.org/1.1.0
' || fail "two releases: the script fails: $(cat "$work/messages")"
expected="kolrix (1.1.0) unstable; urgency=medium

  * Fixed:
    - A lone \`[\` is printed as typed; so is \`]\`,
      and this line goes on with the item.
    - Second item.
  * Added:
    - Third item.

$(trailer 'Thu, 29 Feb 2024')

kolrix (1.0.0) unstable; urgency=medium

  * An item without a kind.
    Continued.

$(trailer 'Sun, 01 Jan 2023')"
[ "$(cat "$work/changelog" 2>/dev/null)" = "$expected" ] ||
    { fail "two releases"; diff <(echo "$expected") "$work/changelog"; }
if command -v dpkg-parsechangelog >/dev/null; then
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)" = 1.1.0 ] ||
        fail "dpkg-parsechangelog does not read the newest version"
    versions=$(dpkg-parsechangelog -l "$work/changelog" --format rfc822 --all 2>&1 | sed -n 's/^Version: //p')
    [ "$versions" = $'1.1.0\n1.0.0' ] || fail "dpkg-parsechangelog reads the versions as: $versions"
fi

# The day of the week and the month's name in every month, as date(1) has
# them: a release on the 13th of each month of 2025 and of 2028 (a leap year).
markdown=""
expected_dates=""
for year in 2028 2025; do
    for month in 12 11 10 09 08 07 06 05 04 03 02 01; do
        markdown+="## [$year.$((10#$month)).0] - $year-$month-13
- An item.

"
        expected_dates+="$(LC_ALL=C date -u -d "$year-$month-13" '+%a, %d %b %Y')"$'\n'
    done
done
if convert 2028.12.0 "$markdown"; then
    dates=$(sed -n 's/^ -- A Developer <a@example.org>  \(.*\) 00:00:00 +0000$/\1/p' "$work/changelog")
    [ "$dates"$'\n' = "$expected_dates" ] ||
        fail "the dates of a release in each month: $(diff <(printf '%s' "$expected_dates") <(echo "$dates") | grep '^[<>]' | tr '\n' ' ')"
else
    fail "a release in each month: the script fails: $(cat "$work/messages")"
fi

# The limit is lintian's, 80 columns: a line of 80 is written as it is, one
# of 81 refused (below). "  * " and 76 characters: 80 columns.
fits=$(printf 'x%.0s' $(seq 76))
if convert 1.0.0 "## [1.0.0] - 2024-01-01
- $fits"; then
    [ "$(sed -n 3p "$work/changelog")" = "  * $fits" ] ||
        fail "an 80-column line: $(sed -n 3p "$work/changelog")"
else
    fail "an 80-column line is refused: $(cat "$work/messages")"
fi
long=${fits}x

# What the script refuses, each with its reason: VERSION MESSAGE MARKDOWN.
refused=(
    "1.1.0|the newest release is \"1.0.0\", not 1.1.0|## [1.0.0] - 2024-01-01
- an item"
    "1.0.0|the newest release is \"\", not 1.0.0|# Changelog
## [Unreleased]
- an item"
    "1.0.0|longer than 80 columns|## [1.0.0] - 2024-01-01
- $long"
    "1.0.0|a release heading is|## 1.0.0 (2024-01-01)
- an item"
    "1.0.0|a line in a release is|## [1.0.0] - 2024-01-01
an unindented line"
)
for case in "${refused[@]}"; do
    IFS='|' read -r version message markdown <<<"$case"
    markdown=${case#*|*|}
    if convert "$version" "$markdown"; then
        fail "accepted: $markdown"
    elif ! tr -s ' \n' ' ' < "$work/messages" | grep -qF "$message"; then
        fail "refused without saying '$message': $markdown: $(cat "$work/messages")"
    fi
    [ -e "$work/changelog" ] && fail "a changelog is written for: $markdown"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "the Debian changelog is written as expected"
