#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted by .clang-format, and names each one.
#   scripts/check_format.sh            every .h, .cpp and .c file git knows
#   scripts/check_format.sh FILE...    those files only
# Needs clang-format (the Debian package "clang-format"). Change nothing: to format a file,
# run `clang-format -i FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed" >&2; exit 2; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.h' '*.cpp' '*.c')
fi

unformatted=()
for f in "${files[@]}"; do
  if ! clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    unformatted+=("$f")
  fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'check_format: not formatted: %s\n' "${unformatted[@]}" >&2
  echo "check_format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
