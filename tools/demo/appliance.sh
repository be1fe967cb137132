# Shell side of the appliance fixture, for the demo and shell tests. Only
# ever sourced inside the sandbox.
if [ "${QORV_SANDBOX:-}" != 1 ] || [ ! -e /run/sandbox/active ]; then
  echo "appliance.sh: refusing to lay out an appliance outside the sandbox" >&2
  exit 125
fi

# appliance_lay_out UNIQUE MAJOR MINOR BUILD
appliance_lay_out() {
  mkdir -p /etc /etc.defaults
  printf 'majorversion="%s"\nminorversion="%s"\nbuildphase="0"\nbuildnumber="%s"\n' "$2" "$3" "$4" \
    > /etc.defaults/VERSION
  printf 'unique="%s"\nsupportMTU="yes"\n' "$1" > /etc.defaults/qorvinfo.conf
  printf 'eth0_mtu="1500"\n' > /etc/qorvinfo.conf
  : > /initrd
  echo 0 > /proc/sys/kernel/qorv_dyn_module
  : > /proc/sys/kernel/qorv_hw_version
  echo 1130LWN000123 > /proc/sys/kernel/qorv_serial
  echo 0 > /proc/sys/kernel/qorv_install_flag
}
