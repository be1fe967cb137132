#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 60) inside the sandbox, starting from its seed folder
# fuzz/seeds/<name>/ when there is one. Usage: tools/run-fuzz.sh [name...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORV_FUZZ=ON \
  -DQORV_TESTS=OFF -DQORV_BENCH=OFF -DQORV_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do
    [ -e "$f" ] && names+=("$(basename "$f" .cpp)")
  done
fi
for name in "${names[@]}"; do
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("$PWD/fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  build/fuzz/tools/sandbox -- sh -c 'mkdir -p /tmp/corpus && exec "$@"' fuzz \
    "$PWD/build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 /tmp/corpus "${seeds[@]}" \
    2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done
