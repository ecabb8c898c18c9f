#!/usr/bin/env bash
# Runs a command in a terminal of its own (tmux), for a program that needs a
# console, and exits with the command's status after printing what it wrote.
#
#   in_terminal.sh COMMAND...
#
# The command's standard output and error go to a file, its input stays the
# terminal. AFTER_RUN: see terminal.sh. Skipped when tmux is missing (see
# missing_tool.sh).
set -u

# shellcheck source=terminal.sh
source "$(dirname "$0")/terminal.sh"

check "$* on a terminal"
start_in_terminal 20 bash -c '"${@:2}" > "$1" 2>&1' output "$work/output" "$@"
wait_for_status
status=$(screen_so_far | sed -n 's/^\[status \([0-9]*\)\]$/\1/p')
kill_terminal
cat "$work/output"
exit "${status:-1}"
