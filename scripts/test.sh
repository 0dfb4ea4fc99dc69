#!/usr/bin/env bash
# Runs every test from nothing: installs what is missing, checks that the C++ files keep the
# format of .clang-format (scripts/check_format.sh), configures, builds with warnings as
# errors, and runs the tests of the normal build and then of the sanitizer build (address +
# undefined behaviour), then runs each fuzz target for a few seconds (fuzz/run.sh).
#   scripts/test.sh                  both builds and the short fuzz run
#   scripts/test.sh --no-sanitize    the normal build only
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=1
for arg in "$@"; do
  case "$arg" in
    --no-sanitize) sanitize=0 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

bash scripts/bootstrap.sh
echo "== format"
bash scripts/check_format.sh
jobs=$(nproc)

presets=(default)
[ "$sanitize" = 1 ] && presets+=(sanitize)
for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done
if [ "$sanitize" = 1 ]; then
  echo "== fuzz: a few seconds per target"
  bash fuzz/run.sh --jobs "$jobs"
fi
