#!/usr/bin/env bash
# Runs inside the sandbox: lays out a simulated appliance and runs the
# updater on it, first for a patch of another model, then for its own.
set -uo pipefail
lay_out_unit=$1
layout=${2:-standard}
patch=/volume1/upd@te

step() { printf '\n== %s\n' "$*"; }
progress() { cut -d: -f1-2 /tmp/update.progress; }

# Runs the updater of the patch folder, showing each new progress line.
run_updater() {
  "$patch/updater" "$@" &
  local pid=$! last=""
  while kill -0 "$pid" 2>/dev/null; do
    local now
    now=$(progress 2>/dev/null)
    if [ -n "$now" ] && [ "$now" != "$last" ]; then
      printf '   progress %s\n' "$now"
      last=$now
    fi
    sleep 0.01
  done
  wait "$pid"
  local rc=$?
  printf '   progress %s (final)\n   exit code %d\n' "$(progress)" "$rc"
}

step "lay out a $layout unit with a patch for another model"
"$lay_out_unit" "$layout" qorv_88f6281_ds409 || exit 1

step "updater -h"
"$patch/updater" -h

step "patch run: the analysis refuses a patch for another model"
run_updater
grep -h "Org Unique\|fail to analyze" /run/sandbox/syslog | sed 's/^/   syslog: /'

step "patch run with the patch for this model"
unique=$(/bin/get_key_value /etc.defaults/qorvinfo.conf unique)
sed -i "s/^unique=.*/unique=\"$unique\"/" "$patch/VERSION"
: > /run/sandbox/syslog
run_updater

step "what the run left"
sed 's/^/   log: /' /var/log/qorvupdate.log
grep -h "]: updater:[0-9]* \|: updater:[0-9]* " /run/sandbox/syslog | sed 's/^.*updater:[0-9]* /   syslog: /'
printf '   volume1: %s\n' "$(ls /volume1 | tr '\n' ' ')"
printf '   b@ckup in the patch folder: %s\n' "$([ -e "$patch/b@ckup" ] && echo present || echo removed)"
