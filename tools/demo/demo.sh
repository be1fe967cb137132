#!/usr/bin/env bash
# Runs inside the sandbox: lays out an appliance and runs the updater on it.
set -uo pipefail
updater=$1
. "$(dirname "$0")/appliance.sh"

appliance_lay_out qorv_88f6281_ds211 4 1 2600

step() { printf '\n== %s\n' "$*"; }

step "updater -h"
"$updater" -h
echo "exit code: $?"
