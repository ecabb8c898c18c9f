#!/usr/bin/env bash
# Makes a fresh Wine prefix for a test run, or removes it afterwards.
#   wine_prefix.sh create|remove DIRECTORY
# WINE and WINESERVER name the programs, when they are not on the PATH.
#
# The prefix's wineserver keeps its socket in a folder of its own in the
# system's temporary folder, which outlives the server: remove kills the
# server, with every program still running in the prefix, then removes that
# folder too, this prefix's and no other. create first removes what an
# earlier run left, as a run that was stopped outright never gets to remove.
set -eu
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
wine=${WINE:-wine64}
wineserver=${WINESERVER:-wineserver}

# The server's folder: Debian's wineserver names it in the prefix's file
# "wineserver" (wine-XXXXXX, in TMPDIR); Wine's own keeps
# /tmp/.wine-UID/server-DEVICE-INODE, named after the prefix.
server_folders() {
    local name
    if [ -f "$WINEPREFIX/wineserver" ]; then
        name=$(cat "$WINEPREFIX/wineserver")
        if [[ $name =~ ^wine-[A-Za-z0-9]{6}$ ]]; then
            echo "${TMPDIR:-/tmp}/$name"
        fi
    fi
    if [ -d "$WINEPREFIX" ]; then
        printf '/tmp/.wine-%s/server-%x-%x\n' "$(id -u)" "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")"
    fi
}

remove() {
    local folders folder
    folders=$(server_folders)
    "$wineserver" -k 2>/dev/null || true
    for folder in $folders; do
        rm -rf "$folder"
    done
    # Wine's shared folder, once no other server is in it.
    rmdir "/tmp/.wine-$(id -u)" 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}

case $action in
create)
    remove
    "$wine" wineboot --init
    ;;
remove)
    remove
    ;;
esac
