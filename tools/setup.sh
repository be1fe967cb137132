#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the sandbox need.
# Idempotent: packages already present are not touched, and apt is only
# asked when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format-14 clang-tidy-14 python3
  libdb5.3-dev db5.3-util libicu-dev libxml2-dev zlib1g-dev libcrypt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  util-linux iproute2 e2fsprogs dosfstools xz-utils tar procps coreutils
)
# md arrays: Debian's mdadm reads and wipes the superblocks of member images
# for the RAID tests; the "/sbin/mdadm" stand-in hands those requests to it.
packages+=(mdadm)
# Samba's smbpasswd: the peer that writes LM and NT hashes for the account tests.
packages+=(samba-common-bin)

# exportfs: the peer that reads the exports files the NFS rules write (it
# runs in the sandbox without nfsd, writing only its export table).
packages+=(nfs-kernel-server)

# Real zone files: the time-zone tests copy them into the appliance's zone
# folder and read each zone's rule from its footer.
packages+=(tzdata)

# The space map: xmllint reads every map the tests write and is the
# reference of the map benchmark.
packages+=(libxml2-utils)

# Notifications: the SMS sender fetches the gateway's URL with wget, the
# push service is reached with curl and its device token made with openssl
# md5; the tests run Debian's tools at the appliance's paths.
packages+=(wget curl openssl)

# Migrations of the web sites and firewall rules run the appliance's busybox
# find and sed; Debian's busybox is "/bin/busybox" here as on the unit.
packages+=(busybox)

# USB devices: the public USB id map, copied to the appliance's
# "/usr/qorv/etc.defaults/usb.map" for the vendor and product look-ups.
packages+=(usb.ids)

# File index: Debian's sqlite3 makes and reads the index databases at the
# appliance's path.
packages+=(sqlite3)

# Encrypted shares: eCryptfs's pass-phrase wrap, unwrap and rewrap tools
# write and read the real wrapped key files at the appliance's paths.
packages+=(ecryptfs-utils)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
