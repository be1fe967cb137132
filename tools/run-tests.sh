#!/usr/bin/env bash
# Checks the layout, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors), runs clang-tidy over the
# library, updater and tool sources, runs every test, each in a sandbox of
# its own, then runs each fuzz target for a short while. Any sanitizer
# report or tidy finding fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

# The layout first: it fails in seconds, before the long build.
tools/check-format.sh

jobs=$(nproc)
# The library, the updater and the tests compile in unity batches: each
# source is small beside the headers it parses (the standard library,
# GoogleTest), which a batch parses once.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQORV_SANITIZE=ON -DQORV_WERROR=ON -DQORV_UNITY=ON
cmake --build build/asan -j "$jobs"
# clang-tidy reads every source on its own, with the flags of this build,
# from a tree configured the same way without the batches (build/tidy).
tools/check-tidy.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600

# Fuzz targets: built with clang's libFuzzer and run briefly inside the
# sandbox (tools/run-fuzz.sh runs them longer by hand).
FUZZ_SECONDS=${FUZZ_SECONDS:-10} tools/run-fuzz.sh
echo "run-tests: all tests passed"
