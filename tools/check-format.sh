#!/usr/bin/env bash
# Checks that every C and C++ source of the tree is laid out as
# .clang-format says; lists the files that are not and fails. Run
# "tools/check-format.sh --fix" to rewrite them in place.
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null || format=clang-format

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [[ ${1:-} == --fix ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 "$format" -i
  exit 0
fi
# clang-format takes a tenth of a second just to start, so a batch of files
# is first checked by one run (--dry-run fails on any file it would change);
# only a batch that fails has each file formatted to a pipe and compared:
# one line per differing file, so the parallel runs cannot interleave their
# reports.
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 100 sh -c '
  "$0" --dry-run -Werror "$@" 2>/dev/null && exit 0
  for f; do "$0" "$f" | cmp -s - "$f" || echo "$f"; done' "$format" | LC_ALL=C sort)
if [[ -n $bad ]]; then
  echo "check-format: these files differ from .clang-format (tools/check-format.sh --fix rewrites them):"
  echo "$bad"
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
