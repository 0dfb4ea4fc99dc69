#!/usr/bin/env bash
# Checks the example page from nothing: installs the Debian packages that are missing, builds,
# makes a private registry (build/default/example/), registers the library in it, and checks
# examples/page.html, writing the corrected copy next to it (examples/page.checked.html).
#
# A person at a terminal (or a display) answers the questions; with nobody there, the answers
# come from examples/page.answers. Options after the script's name go to "scrivla check"
# (--report lists the unknown words without changing anything).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target scrivla

bin=build/default/bin
private=build/default/example
rm -rf "$private"
mkdir -p "$private/registry" "$private/appdata"
export SCRIVLA_REGISTRY_DIR="$PWD/$private/registry"
export SCRIVLA_USER_DATA_DIR="$PWD/$private/appdata"

# The installation's machine-wide settings (languages, dictionaries), then the library.
"$bin/scrivla" hive import HKLM "$bin/registry/machine.reg"
"$bin/scrivla" register

asked=0
lang=(--lang en_US)  # the example page is English, whatever the user's own language
for argument in "$@"; do
  case "$argument" in
    --report|--answers|--answers=*) asked=1 ;;
    --lang|--lang=*) lang=() ;;
  esac
done
if [ "$asked" = 1 ] || [ -t 0 ] || [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/scrivla" check "${lang[@]}" "$@" examples/page.html
fi
echo "Nobody at a terminal: the answers come from examples/page.answers."
exec "$bin/scrivla" check "${lang[@]}" --answers examples/page.answers "$@" examples/page.html
