#!/usr/bin/env bash
# Makes a fresh Wine prefix for a test run, or removes it afterwards.
#   wine_prefix.sh create|remove DIRECTORY
# WINE and WINESERVER name the programs, when they are not on the PATH.
set -eu
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
wine=${WINE:-wine64}
wineserver=${WINESERVER:-wineserver}

case $action in
create)
    rm -rf "$WINEPREFIX"
    "$wine" wineboot --init
    ;;
remove)
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
esac
