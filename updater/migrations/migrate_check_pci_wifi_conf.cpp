// On a model without a PCI wireless card, removes what a wireless setup
// left behind: the interface files of the wireless interface and of the
// bridges over it, the bridge key of the first port, the card's
// information file, and the DHCP server and access point files of the
// wireless bridge. Every removal may find nothing; none of them can fail
// the start.
#include <unistd.h>

#include <string>

#include "migrations.h"
#include "qlib_file.h"
#include "qlib_lock.h"

namespace
{

std::string Ifcfg(const char *szIf)
{
    return std::string("/etc/sysconfig/network-scripts/ifcfg-") + szIf;
}

} // namespace

int MigrateCheckPciWifiConf()
{
    if (QLIBCFileCheckKeyValue(QLIB_DEFAULTS_INFO_FILE, "support_pci_wifi", "yes", 0) == 1) {
        return 0;
    }
    for (const char *szIf : {"wlan0", "lbr0", "br0"}) {
        unlink(Ifcfg(szIf).c_str());
    }
    QLIBCFileRemoveKey(Ifcfg("eth0").c_str(), "BRIDGE");
    unlink("/usr/qorv/etc/pci-wireless.info");
    unlink("/etc/dhcpd/dhcpd-lbr0-lbr0.info");
    unlink("/etc/dhcpd/dhcpd-lbr0-lbr0.conf");
    unlink("/etc/hostapd/hostapd-wlan0.info");
    unlink("/etc/hostapd/hostapd-wlan0.conf");
    return 0;
}
