#!/usr/bin/env bash
# Runs inside the sandbox: lays out an appliance whose configuration is
# that of build 540 and brings it up to date with "updater -c all", as the
# end of a patch run does: the exit code, the rows that ran, and what
# changed in the configuration folders.
set -uo pipefail
lay_out_unit=$1
updater=$2

step() { printf '\n== %s\n' "$*"; }

step "lay out an appliance of build 540"
"$lay_out_unit" build540 || exit 1
folders=(/etc /etc.defaults /usr/qorv /usr/local/etc /var/spool)
mkdir -p /tmp/before
for folder in "${folders[@]}"; do
  mkdir -p "/tmp/before$(dirname "$folder")"
  cp -a "$folder" "/tmp/before$folder"
done
printf 'buildnumber="540"\n' > /tmp/VERSION.old

step "updater -c all -p /tmp/VERSION.old"
: > /run/sandbox/syslog
"$updater" -c all -p /tmp/VERSION.old
printf '   exit code %d\n' $?
grep -h "update config for version" /run/sandbox/syslog | sed 's/^.*updater:[0-9]* /   syslog: /'

step "what changed"
for folder in "${folders[@]}"; do
  diff -ru --no-dereference "/tmp/before$folder" "$folder" | sed 's/^/   /'
done
printf '   /var/services/pgsql -> %s\n' "$(readlink /var/services/pgsql)"
printf '   volume1: %s\n' "$(ls -A /volume1 | tr '\n' ' ')"
