#!/usr/bin/env bash
# Builds the updater and runs it on a simulated appliance inside the
# sandbox, printing what it logs to syslog as it goes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORV_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target updater sandbox
build/release/tools/sandbox --echo-syslog -- bash "$PWD/tools/demo/demo.sh" "$PWD/build/release/updater"
