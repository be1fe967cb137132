// Network helpers of the fixture: more veth links in the sandbox's network
// namespace, their state through the real `ip` tool, and the emulation
// state of what a veth cannot tell (VLANs, the card's link facts).
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "fixture.h"
#include "platform.h"

namespace fixture
{

namespace
{

void Ip(std::vector<std::string> args)
{
    // The argument list arrives by value, so "ip" can be put in front without touching the
    // caller's list.
    args.insert(args.begin(), "ip");
    RunResult r = Run(args);
    if (r.exitCode != 0) {
        std::string line;
        for (const std::string &a : args) {
            line += a + " ";
        }
        // The message holds the whole command line and ip's error output.
        throw std::runtime_error(line + "failed: " + r.err);
    }
}

std::string NetState(const std::string &name)
{
    // PLAT_EMU_ROOT + "/net/<name>": the emulation's directory for that interface.
    return std::string(PLAT_EMU_ROOT) + "/net/" + name;
}

} // namespace

void AddLink(const std::string &name, const std::string &peer)
{
    // Creates both ends of a veth pair at once.
    Ip({"link", "add", name, "type", "veth", "peer", "name", peer});
}

void RenameLink(const std::string &name, const std::string &newName)
{
    Ip({"link", "set", "dev", name, "name", newName});
}

void SetLinkUp(const std::string &name, bool up)
{
    Ip({"link", "set", "dev", name, up ? "up" : "down"});
}

void AddAddress(const std::string &name, const std::string &cidr)
{
    Ip({"addr", "add", cidr, "dev", name});
}

void AddRoute(const std::vector<std::string> &route)
{
    std::vector<std::string> args = {"route", "add"};
    args.insert(args.end(), route.begin(), route.end());
    Ip(args);
}

int LinkMtu(const std::string &name)
{
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct ifreq ifr {
    };
    // ifr is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name always ends in a NUL.
    strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    // Reads the MTU through the kernel's SIOCGIFMTU ioctl, not through ip.
    int ret = ioctl(sock, SIOCGIFMTU, &ifr);
    close(sock);
    if (ret != 0) {
        throw std::runtime_error("no MTU for " + name + ": " + strerror(errno));
    }
    return ifr.ifr_mtu;
}

void SetLinkMtu(const std::string &name, int mtu)
{
    Ip({"link", "set", "dev", name, "mtu", std::to_string(mtu)});
}

void CardLink(const std::string &name, int speed, int duplex)
{
    // Speed and duplex are written as decimal lines to files the emulation reads, since a veth has
    // no card facts of its own.
    WriteFile(NetState(name) + "/speed", std::to_string(speed) + "\n", 0600);
    WriteFile(NetState(name) + "/duplex", std::to_string(duplex) + "\n", 0600);
}

void MakeVlan(const std::string &name, const std::string &realDev, unsigned vid)
{
    // Only records the parent device and VLAN id; no VLAN link is created.
    WriteFile(NetState(name) + "/vlan", realDev + " " + std::to_string(vid) + "\n", 0600);
    LoadModule("8021q");
}

void LoadModule(const std::string &name)
{
    // Creates just the module's directory under /sys/module, where a loaded module appears;
    // nothing is loaded into the kernel.
    MakeDirs("/sys/module/" + name);
}

} // namespace fixture
