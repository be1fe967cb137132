#!/bin/sh
# Writes appliance paths inside two sandboxes and checks that neither the
# host nor the second sandbox sees what the first one wrote.
set -eu
sandbox=$1
mark="isolation-$$-$(date +%s%N)"

before_info=$(cat /etc/qorvinfo.conf 2>/dev/null || echo absent)
before_mtd=$(ls -l /dev/mtd0 2>/dev/null || echo absent)

"$sandbox" -- sh -c "
  set -e
  mkdir -p /etc /etc.defaults
  echo 'unique=\"$mark\"' > /etc/qorvinfo.conf
  printf 'flash' > /dev/mtd0
  echo $mark > /usr/$mark
  echo $mark > /tmp/$mark
  echo 1 > /proc/sys/kernel/qorv_install_flag
  grep -q $mark /etc/qorvinfo.conf
"

fail=0
if [ "$(cat /etc/qorvinfo.conf 2>/dev/null || echo absent)" != "$before_info" ]; then
  echo "FAIL: /etc/qorvinfo.conf of the host changed"; fail=1
fi
if [ "$(ls -l /dev/mtd0 2>/dev/null || echo absent)" != "$before_mtd" ]; then
  echo "FAIL: /dev/mtd0 of the host changed"; fail=1
fi
for p in /usr/$mark /tmp/$mark /proc/sys/kernel/qorv_install_flag; do
  if [ -e "$p" ]; then echo "FAIL: $p reached the host"; fail=1; fi
done

# A checkout under the host's /tmp stays visible at its own path (a copy of
# the sandbox whose list of trees names a folder there), while the rest of
# the host's /tmp stays hidden and writes to either never reach the host.
tree=$(mktemp -d /tmp/isolation-tree.XXXXXX)
trap 'rm -rf "$tree" "/tmp/$mark.host"' EXIT
mkdir -p "$tree/checkout/tools" "$tree/bin"
cp "$sandbox" "$tree/bin/sandbox"
if [ -e "$sandbox.install" ]; then cp "$sandbox.install" "$tree/bin/sandbox.install"; fi
{ cat "$sandbox.trees" 2>/dev/null || true; echo "$tree/checkout"; } > "$tree/bin/sandbox.trees"
printf '#!/bin/sh\necho ran from the checkout\n' > "$tree/checkout/tools/probe.sh"
chmod 755 "$tree/checkout/tools/probe.sh"
echo "host file" > "$tree/beside"
echo "host file" > "/tmp/$mark.host"
if ! "$tree/bin/sandbox" -- sh -c "
  set -e
  [ \"\$($tree/checkout/tools/probe.sh)\" = 'ran from the checkout' ]
  [ ! -e $tree/beside ]
  [ ! -e /tmp/$mark.host ]
  echo $mark > $tree/checkout/$mark
  echo $mark > /tmp/$mark
  grep -q $mark $tree/checkout/$mark
"; then
  echo "FAIL: a checkout under /tmp was not usable inside, or the rest of /tmp was not private"; fail=1
fi
for p in "$tree/checkout/$mark" "/tmp/$mark"; do
  if [ -e "$p" ]; then echo "FAIL: $p reached the host"; fail=1; fi
done
if [ "$(cat "$tree/beside")" != "host file" ] || [ "$(cat "/tmp/$mark.host")" != "host file" ] ||
   [ -e /tmp/.sandbox-stage ]; then
  echo "FAIL: the host's /tmp changed"; fail=1
fi

# A second sandbox starts from the host, not from the first one's writes.
if ! "$sandbox" -- sh -c "! grep -qs $mark /etc/qorvinfo.conf && [ ! -e /usr/$mark ]"; then
  echo "FAIL: a second sandbox saw the first one's files"; fail=1
fi
# A failing command's status comes back out.
set +e
"$sandbox" -- sh -c 'exit 7'
rc=$?
set -e
if [ "$rc" -ne 7 ]; then echo "FAIL: exit status 7 came back as $rc"; fail=1; fi
[ $fail -eq 0 ] && echo "isolation: host unchanged"
exit $fail
