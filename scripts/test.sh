#!/usr/bin/env bash
# Runs every test from nothing: installs what is missing, checks that the C++ files keep the
# format of .clang-format (scripts/check_format.sh), configures, builds with warnings as
# errors, and runs the tests of the normal build and then of the sanitizer build (address +
# undefined behaviour), then runs each fuzz target for a few seconds (fuzz/run.sh).
#   scripts/test.sh                  both builds and the short fuzz run
#   scripts/test.sh --no-sanitize    the normal build only
#   scripts/test.sh --jobs N         N jobs at once (default $CMAKE_BUILD_PARALLEL_LEVEL or nproc)
# The packages come from `scripts/bootstrap.sh --tests`.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=1
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
while [ $# -gt 0 ]; do
  case "$1" in
    --no-sanitize) sanitize=0 ;;
    --jobs)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] ||
        { echo "test.sh: --jobs needs a number of jobs" >&2; exit 2; }
      jobs=$2
      shift
      ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) echo "test.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/bootstrap.sh --tests
echo "== format"
bash scripts/check_format.sh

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
