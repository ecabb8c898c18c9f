#!/usr/bin/env bash
# Runs a command in a terminal of its own (tmux), for a program that needs a
# console, and exits with the command's status after printing what it wrote.
#
#   in_terminal.sh COMMAND...
#
# The command's standard output and error go to a file, its input stays the
# terminal. AFTER_RUN, when set, runs after it as in screen_test.sh.
# Exits 77 (skipped) when tmux is missing.
set -u

if ! command -v tmux >/dev/null; then
    echo "SKIPPED: the console tests need tmux (apt-get install tmux)"
    exit 77
fi

work=$(mktemp -d)
server="kolrix-console-$$"
trap 'tmux -L "$server" kill-server 2>/dev/null; rm -rf "$work"' EXIT
{
    echo '#!/usr/bin/env bash'
    printf '%q ' "$@"
    echo "> $work/output 2>&1"
    echo "echo \$? > $work/status.new"
    echo "${AFTER_RUN:-}"
    echo "mv $work/status.new $work/status"
    echo 'exec sleep 600'
} > "$work/run"
tmux -L "$server" -f /dev/null new-session -d -x 100 -y 20 "bash $work/run"
while [ ! -e "$work/status" ]; do
    sleep 0.1
done
cat "$work/output"
exit "$(cat "$work/status")"
