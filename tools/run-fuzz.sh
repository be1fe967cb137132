#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 60) inside the sandbox, starting from its seed folder
# fuzz/seeds/<name>/ when there is one. Usage: tools/run-fuzz.sh [name...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORV_FUZZ=ON \
  -DQORV_TESTS=OFF -DQORV_BENCH=OFF -DQORV_WERROR=ON -DQORV_UNITY=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do
    [ -e "$f" ] && names+=("$(basename "$f" .cpp)")
  done
fi
# One target a processor at a time: each is a single process, so the others
# would wait for nothing. A target's lines are printed in one piece when it
# is done; every target runs its full time even when another fails.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_one() {
  local name=$1 seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("$PWD/fuzz/seeds/$name")
  local rc=0
  build/fuzz/tools/sandbox -- sh -c 'mkdir -p /tmp/corpus && exec "$@"' fuzz \
    "$PWD/build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 /tmp/corpus "${seeds[@]}" \
    >"$logs/$name.log" 2>&1 || rc=$?
  echo "fuzz: $name for ${seconds}s"
  tail -n 3 "$logs/$name.log"
  if [ "$rc" -ne 0 ]; then
    echo "fuzz: $name failed (exit code $rc); its last lines:"
    tail -n 40 "$logs/$name.log"
    touch "$logs/failed"
  fi
}
slots=$(nproc)
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$slots" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait
test ! -e "$logs/failed"
