#!/usr/bin/env bash
# Installs the Debian packages Scrivla needs, one list per purpose:
#   scripts/bootstrap.sh           what building the product and checking a page need
#                                  (examples/run.sh, `--target package`)
#   scripts/bootstrap.sh --tests   that and everything the tests need: test frameworks,
#                                  Chromium, clang, node and npm, then the editor packages
#                                  of the bridge's editor suite (npm ci)
#   scripts/bootstrap.sh --list [--tests]   prints the packages and installs nothing
# Non-interactive and idempotent: it asks apt only for what is missing, and runs
# `apt-get update` only when there is something to install.
set -euo pipefail

# Building the product and checking a page.
product=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # spelling engine and the dictionaries the build copies into data/
  libaspell-dev aspell aspell-en aspell-de
  # dialogs, page parsing, script pages, bridge messages, command line
  qt6-base-dev libgumbo-dev duktape-dev nlohmann-json3-dev libcli11-dev
  # Unicode normalization and character properties of the text a check reads
  libicu-dev
  # the Debian package: CPack's DEB generator runs dpkg-shlibdeps and reads binaries with file
  dpkg-dev file
)

# Everything else the tests, the benchmarks, the fuzz targets and the format check need.
tests=(
  git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # a dictionary found on the machine rather than in data/ (the tests check French with it)
  aspell-fr
  # dictionaries of other scripts and of a right-to-left language, which the whole checks in
  # tests/document/languages_check_test.cpp compare with `aspell list`
  aspell-pl aspell-cs aspell-ru aspell-el aspell-he
  # the report's JSON checked against its schema (tests/app)
  python3 python3-jsonschema
  # a real pseudo-terminal for the terminal front end's tests (tests/app)
  tmux
  # a virtual display for whole checks with real windows
  xvfb xauth xdotool
  # a window manager that draws frames, the tools that read windows from the X server, and
  # xwd, which packaging/screenshot.sh dumps the screen with
  openbox x11-utils x11-apps
  # the dialogs read as a screen reader reads them (tests/ui/options): a session bus, the
  # accessibility bus and registry, and the library screen readers use
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  # Qt's own texts (buttons, file dialog) in the interface languages
  qt6-translations-l10n
  # live pages: the browser the bridge tests drive headless
  chromium
  # the package's own checks (tests/packaging)
  lintian
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes (fuzz/run.sh)
  clang libclang-rt-14-dev llvm
  # the format check (scripts/check_format.sh) and the static checks (.clang-tidy)
  clang-format clang-tidy
)

with_tests=0
list=0
for arg in "$@"; do
  case "$arg" in
    --tests) with_tests=1 ;;
    --list) list=1 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "bootstrap: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

packages=("${product[@]}")
if [ "$with_tests" = 1 ]; then
  packages+=("${tests[@]}")
  # node and npm for the editor packages: Debian's, unless an npm is already on PATH (another
  # node installation bundles its own npm, and Debian's npm package conflicts with it).
  command -v npm >/dev/null || packages+=(nodejs npm)
fi
if [ "$list" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all ${#packages[@]} packages present"
else
  echo "bootstrap: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null ||
      { echo "bootstrap: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The editor frameworks of the bridge's editor suite (tests/bridge/editors), pinned by their
# package-lock.json: installed with `npm ci` when node_modules is missing or older than the lock.
if [ "$with_tests" = 1 ]; then
  editors="$(cd "$(dirname "$0")/.." && pwd)/tests/bridge/editors"
  if [ ! -f "$editors/node_modules/.package-lock.json" ] ||
     [ "$editors/package-lock.json" -nt "$editors/node_modules/.package-lock.json" ]; then
    command -v npm >/dev/null || { echo "bootstrap: npm is needed for $editors" >&2; exit 1; }
    echo "bootstrap: installing the editor packages of $editors"
    (cd "$editors" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
