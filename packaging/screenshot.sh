#!/usr/bin/env bash
# Takes docs/images/live-page.png for real: a virtual display (Xvfb) with a window manager
# (openbox), the example page served on 127.0.0.1, a headful Chromium of its own with the
# extension ("scrivla browser open", a private profile and registry in a temporary folder),
# Alt+Shift+S pressed with xdotool, and the whole screen dumped with xwd (x11-apps) once the
# dialog is up. Needs a build (build/default) and the packages xvfb, openbox, xdotool,
# x11-apps.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$PWD/build/default/bin"
out="$PWD/docs/images/live-page.png"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=:87
Xvfb "$DISPLAY" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
python3 -m http.server --bind 127.0.0.1 8765 --directory examples >/dev/null 2>&1 &
pids+=($!)

# A registry and a home of its own; the native host inherits them from the browser.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export SCRIVLA_REGISTRY_DIR="$work/registry" SCRIVLA_USER_DATA_DIR="$work/appdata"
mkdir -p "$HOME" "$SCRIVLA_REGISTRY_DIR" "$SCRIVLA_USER_DATA_DIR"
"$bin/scrivla" hive import HKLM "$bin/registry/machine.reg" >/dev/null
"$bin/scrivla" register >/dev/null

"$bin/scrivla" browser open http://127.0.0.1:8765/page.html &
opener=$!
pids+=("$opener")
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --class chromium 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "screenshot.sh: no Chromium window" >&2; exit 1; }
sleep 3   # the page and the extension's welcome tab load
xdotool windowactivate --sync "$window"
xdotool key --window "$window" ctrl+1   # the page's tab, in front of the welcome page
sleep 1
xdotool key alt+shift+s
dialog=""
for _ in $(seq 100); do
  dialog=$(xdotool search --onlyvisible --name '^Scrivla - ' 2>/dev/null | head -1 || true)
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || { xwd -root -silent | python3 packaging/xwd_to_png.py "${TMPDIR:-/tmp}/live-page-failed.png"; echo "screenshot.sh: the dialog did not open" >&2; exit 1; }
sleep 1
xwd -root -silent | python3 packaging/xwd_to_png.py "$out"
echo "Wrote $out"
xdotool windowactivate --sync "$dialog" key Escape || true
# Close the browser; "browser open" then removes its profile and ends.
for child in $(pgrep -P "$opener" || true); do kill "$child" 2>/dev/null || true; done
wait "$opener" 2>/dev/null || true
