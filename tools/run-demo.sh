#!/usr/bin/env bash
# Builds the updater and runs it on a simulated appliance inside the
# sandbox: the usage text, a patch refused by the analysis, then a whole
# patch run with its progress and result; then the configuration upgrade
# of an appliance of build 540.
# Usage: tools/run-demo.sh [standard|junior|boot]   (the unit's image layout)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQORV_TESTS=ON -DQORV_BENCH=ON >/dev/null
cmake --build build/release -j "$(nproc)" --target updater sandbox lay_out_unit
build/release/tools/sandbox -- bash "$PWD/tools/demo/demo.sh" "$PWD/build/release/tests/lay_out_unit" "${1:-standard}"
build/release/tools/sandbox -- bash "$PWD/tools/demo/upgrade.sh" "$PWD/build/release/tests/lay_out_unit" "$PWD/build/release/updater"
