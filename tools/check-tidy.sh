#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source that the
# library, the updater and the project's tools are built from, and fails on
# any finding. Tests, benchmarks and fuzz targets are left out: they call
# the code under test in ways these checks are not written for (results
# ignored on purpose, deliberate misuse).
#
#   tools/check-tidy.sh [BUILD_DIR] [PATH_REGEX]
#
# BUILD_DIR holds the compile_commands.json of a configured build without
# unity batches; by default build/tidy is configured for it with the flags
# of the test command's sanitizer build (configuring only: clang-tidy needs
# no object). PATH_REGEX narrows the run to the sources whose path below
# the tree matches it, e.g. '^lib/share/'.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-}
filter=${2:-^(lib|updater|tools)/}
if [[ -z $build ]]; then
  build=build/tidy
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQORV_SANITIZE=ON -DQORV_WERROR=ON -DQORV_UNITY=OFF >/dev/null
fi

tidy=clang-tidy-14
command -v "$tidy" >/dev/null || tidy=clang-tidy
db=$build/compile_commands.json
if [[ ! -f $db ]]; then
  echo "check-tidy: no $db; configure that build first" >&2
  exit 2
fi

# The sources as the build compiles them, so that each is read with its
# own flags.
list=$(python3 - "$db" "$root" "$filter" <<'EOF'
import json, os, re, sys
db, root, pattern = sys.argv[1], sys.argv[2], re.compile(sys.argv[3])
seen = set()
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if "/Unity/unity_" in path:
        # A batch stands for its sources, which would go unchecked.
        sys.exit("check-tidy: " + db + " lists unity batches; give a build configured without QORV_UNITY")
    rel = os.path.relpath(path, root)
    if not rel.startswith("..") and "/_deps/" not in rel and pattern.search(rel) and rel not in seen:
        seen.add(rel)
        print(rel)
EOF
)
files=()
[[ -n $list ]] && mapfile -t files <<<"$list"
if ((${#files[@]} == 0)); then
  echo "check-tidy: no source matches '$filter'" >&2
  exit 2
fi

# One clang-tidy per file: in one process the static analyzer carries what
# it learnt of one file's declarations into the next and reports va_list
# misuse that is not there. A file's report is printed in one piece once it
# is done, so the parallel runs do not interleave.
report=$(mktemp)
trap 'rm -f "$report"' EXIT
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 sh -c '
  out=$("$0" -p "$1" --quiet --warnings-as-errors="*" "$3" 2>&1) && exit 0
  printf "%s\n" "$out" >>"$2"
  exit 0' "$tidy" "$build" "$report" || true
# clang-tidy prints a count of suppressed warnings even when quiet.
if grep -q -E '(warning|error):' "$report"; then
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$report"
  echo "check-tidy: findings above (.clang-tidy lists the checks)"
  exit 1
fi
echo "check-tidy: ${#files[@]} sources without a finding"
