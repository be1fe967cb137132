// What the SMART family shares inside: the ATA registers of each command
// number, and a descriptor guard for the devices it opens.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "qlib_fd.h"
#include "qorv_smart.h"

namespace smart
{

// ATA command codes.
enum : uint8_t {
    ATA_SMART = 0xB0,
    ATA_CHECK_POWER_MODE = 0xE5,
    ATA_IDLE = 0xE3,
    ATA_STANDBY_IMMEDIATE = 0xE0,
    ATA_IDENTIFY_DEVICE = 0xEC,
    ATA_IDENTIFY_PACKET_DEVICE = 0xA1,
};

// The registers a command sets; cbData is what it hands back to the caller.
struct AtaRegs {
    uint8_t command;
    uint8_t sector;
    uint8_t feature;
    uint8_t count;
    size_t cbData;
};

// The registers of SMART_CMD_ENABLE to SMART_CMD_IDENTIFY_PACKET; false for
// any other number (the probe has no registers).
inline bool CommandRegs(int nCommand, AtaRegs &regs)
{
    static const AtaRegs kTable[] = {
        {ATA_SMART, 1, 0xD8, 0, 0},               // enable SMART
        {ATA_SMART, 0, 0xD0, 1, SMART_PAGE_SIZE}, // read values
        {ATA_SMART, 1, 0xD1, 1, SMART_PAGE_SIZE}, // read thresholds
        {ATA_SMART, 6, 0xD5, 1, SMART_PAGE_SIZE}, // read log 6
        {ATA_CHECK_POWER_MODE, 0, 0, 0, 1},       // the returned count register
        {ATA_IDLE, 0, 0, 0, 0},                   // count from the caller
        {ATA_STANDBY_IMMEDIATE, 0, 0, 0, 0},
        {ATA_IDENTIFY_DEVICE, 0, 0, 1, SMART_PAGE_SIZE},
        {ATA_IDENTIFY_PACKET_DEVICE, 0, 0, 1, SMART_PAGE_SIZE},
    };
    if (nCommand < 0 || nCommand >= static_cast<int>(sizeof(kTable) / sizeof(kTable[0]))) {
        return false;
    }
    regs = kTable[nCommand];
    return true;
}

using Fd = FdGuard;

// The name of a device path after its last '/'.
inline const char *DevName(const char *szDevPath)
{
    const char *slash = strrchr(szDevPath, '/');
    return slash ? slash + 1 : szDevPath;
}

} // namespace smart
