#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Scrivla needs.
# Non-interactive and idempotent: it asks apt only for what is missing, and runs
# `apt-get update` only when there is something to install.
set -euo pipefail

packages=(
  # toolchain and test tools
  g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # spelling engine and the dictionaries the build copies into data/
  libaspell-dev aspell aspell-en aspell-de
  # a dictionary found on the machine rather than in data/ (the tests check French with it)
  aspell-fr
  # dialogs, page parsing, script pages, bridge messages, command line
  qt6-base-dev libgumbo-dev duktape-dev nlohmann-json3-dev libcli11-dev
  # the report's JSON checked against its schema (tests/app)
  python3 python3-jsonschema
  # a real pseudo-terminal for the terminal front end's tests (tests/app)
  tmux
  # a virtual display for whole checks with real windows
  xvfb xauth xdotool
  # a window manager that draws frames, and the tools that read windows from the X server
  openbox x11-utils
  # the dialogs read as a screen reader reads them (tests/ui/options): a session bus, the
  # accessibility bus and registry, and the library screen readers use
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  # Qt's own texts (buttons, file dialog) in the interface languages
  qt6-translations-l10n
  # live pages: the browser the bridge tests drive headless
  chromium
  # the Debian package (CPack's DEB generator runs dpkg-shlibdeps) and its test
  dpkg-dev
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes (fuzz/run.sh)
  clang libclang-rt-14-dev llvm
  # the format check (scripts/check_format.sh) and the static checks (.clang-tidy)
  clang-format clang-tidy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The editor frameworks of the bridge's editor suite (tests/bridge/editors), pinned by their
# package-lock.json: installed with `npm ci` when node_modules is missing or older than the lock.
editors="$(cd "$(dirname "$0")/.." && pwd)/tests/bridge/editors"
if [ ! -f "$editors/node_modules/.package-lock.json" ] ||
   [ "$editors/package-lock.json" -nt "$editors/node_modules/.package-lock.json" ]; then
  command -v npm >/dev/null || { echo "bootstrap: npm is needed for $editors" >&2; exit 1; }
  echo "bootstrap: installing the editor packages of $editors"
  (cd "$editors" && npm ci --no-audit --no-fund --loglevel=error)
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all ${#packages[@]} packages present"
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "bootstrap: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
