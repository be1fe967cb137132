#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them inside the sandbox, each
# side by side with the reference tools it is measured against.
# Usage: tools/run-bench.sh [name...]   (names as in bench/<name>.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORV_TESTS=ON -DQORV_BENCH=ON >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/*.cpp; do
    [ -e "$f" ] && names+=("$(basename "$f" .cpp)")
  done
fi
cmake --build build/release -j "$(nproc)" --target sandbox "${names[@]/#/bench_}"
for name in "${names[@]}"; do
  echo "== bench $name"
  build/release/tools/sandbox -- "$PWD/build/release/bench/bench_$name"
done
