#!/usr/bin/env bash
# Makes docs/kolrix.png, the picture at the top of the README: runs the help
# screen's three examples and the whole color table with the built kolrix in
# a real terminal (tmux), reads the screen back with its colors
# (capture-pane -e), turns it into HTML with xterm's colors, and has headless
# Chromium take a picture of that.
#
#   docs/make-picture.sh [KOLRIX]     (default: build/release/kolrix)
#
# Needs tmux, python3, chromium and a monospace font (Debian: tmux python3
# chromium fonts-dejavu-core).
set -eu
cd "$(dirname "$0")/.."
kolrix=$(realpath "${1:-build/release/kolrix}")
work=$(mktemp -d)
# The terminal's socket is in the folder, where no other server can be.
server=$work/tmux
trap 'tmux -S "$server" kill-server 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# What runs in the terminal: prompts and commands, then their output.
cat > "$work/session" <<SESSION
#!/usr/bin/env bash
kolrix() { "$kolrix" "\$@"; }
prompt() { printf '\e[92m\$\e[39m %s\n' "\$1"; }

prompt "kolrix [b][bluebg]Hello, [yellow]world [b]..."
kolrix '[b][bluebg]Hello,' '[yellow]world' '[b]...'
prompt "kolrix httpd: [lgreen]restarting"
kolrix httpd: '[lgreen]restarting'
prompt "kolrix [lred]error: [-]file could not be found"
kolrix '[lred]error: [-]file could not be found'
prompt "kolrix [e]error [w]warning [s]success [h]highlight [d]dimmed [b]bold"
kolrix '[e]error [w]warning [s]success [h]highlight [d]dimmed [b]bold'
echo
kolrix '[h]Every color, as text and as background:'
colors=(black blue green cyan red magenta brown lgrey dgrey lblue lgreen lcyan lred lmagenta yellow white)
for row in 0 8; do
    line='>'
    for c in "\${colors[@]:row:8}"; do line+=\$(printf '[%s]%-10s' "\$c" "\$c"); done
    kolrix "\$line"; echo
    line='>'
    for c in "\${colors[@]:row:8}"; do
        case \$c in lgrey | lgreen | lcyan | yellow | white) text=black ;; *) text=white ;; esac
        line+=\$(printf '[%s][%sbg] %-8s[-] ' "\$text" "\$c" "\$c")
    done
    kolrix "\$line"; echo
done
echo '[done]'
exec sleep 600
SESSION

tmux -S "$server" -f /dev/null new-session -d -x 92 -y 22 -e LANG=C.UTF-8 "bash $work/session"
for _ in $(seq 100); do
    tmux -S "$server" capture-pane -p | grep -q '^\[done\]' && break
    sleep 0.1
done
tmux -S "$server" capture-pane -e -p | sed '/^\[done\]/,$d' > "$work/screen"

python3 - "$work/screen" "$work/screen.html" <<'PYTHON'
import html, re, sys

# xterm's colors, by ANSI number (red, green, blue from bit 0).
palette = ["#000000", "#cd0000", "#00cd00", "#cdcd00", "#1a1aee", "#cd00cd", "#00cdcd", "#e5e5e5",
           "#7f7f7f", "#ff0000", "#00ff00", "#ffff00", "#5c5cff", "#ff00ff", "#00ffff", "#ffffff"]
default_fg, default_bg = "#e5e5e5", "#1c1c1c"

lines = open(sys.argv[1], encoding="utf-8").read().rstrip("\n").split("\n")
out = []
fg = bg = None
for line in lines:
    spans = []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        match = re.fullmatch(r"\x1b\[([0-9;]*)m", part)
        if match:
            for number in [int(p) if p else 0 for p in match.group(1).split(";")]:
                if number == 0:
                    fg = bg = None
                elif number == 39:
                    fg = None
                elif number == 49:
                    bg = None
                elif 30 <= number <= 37:
                    fg = number - 30
                elif 90 <= number <= 97:
                    fg = number - 90 + 8
                elif 40 <= number <= 47:
                    bg = number - 40
                elif 100 <= number <= 107:
                    bg = number - 100 + 8
        elif part:
            style = "color:%s;background:%s" % (palette[fg] if fg is not None else default_fg,
                                                palette[bg] if bg is not None else "transparent")
            spans.append('<span style="%s">%s</span>' % (style, html.escape(part)))
    out.append("".join(spans))

page = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
body { margin: 0; background: #2b2b2b; }
.window { margin: 14px; border-radius: 8px; overflow: hidden; box-shadow: 0 4px 14px #0008; width: max-content; }
.bar { background: #3c3c3c; height: 26px; padding-left: 12px; display: flex; gap: 8px; align-items: center; }
.bar i { width: 12px; height: 12px; border-radius: 50%%; display: inline-block; }
pre { margin: 0; padding: 12px 16px 14px; background: %s; color: %s;
      font: 15px/1.35 "DejaVu Sans Mono", monospace; }
</style></head><body><div class="window">
<div class="bar"><i style="background:#ff5f57"></i><i style="background:#febc2e"></i><i style="background:#28c840"></i></div>
<pre>%s</pre></div></body></html>
""" % (default_bg, default_fg, "\n".join(out))
open(sys.argv[2], "w", encoding="utf-8").write(page)
PYTHON

rows=$(wc -l < "$work/screen")
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/chromium" --hide-scrollbars \
    --force-device-scale-factor=2 --window-size=790,$((rows * 20 + 86)) \
    --screenshot="$work/kolrix.png" "file://$work/screen.html" 2>/dev/null
cp "$work/kolrix.png" docs/kolrix.png
echo "docs/kolrix.png: $rows lines of the terminal"
