// What the RAID family shares inside: the level table, the readers of the
// kernel's texts (a member's sysfs state and slot, "/proc/devices") and the
// reader of what "mdadm -E" prints.
#pragma once

#include <cstddef>
#include <string>

#include "qorv_raid.h"

namespace raid
{

// The level bit of an md level number, or 0 for a level without one.
int LevelBit(int nMdLevel);
// "/dev/mdN" -> N. 0, or -1 when the path does not scan as that form.
int MdNumber(const char *szMdPath, int *pnNumber);

// The member state flag of a sysfs "state" text; nSlot is the member's
// slot, -1 for "none".
int MemberState(const char *szState, int nSlot);
// The slot of the first line of a sysfs "slot" text (line end cut): -1 for
// "none", else its decimal value. 0, or -1 for an empty line.
int MemberSlot(const char *szLine, int *pnSlot);

// The block major on the "mdp" line of the block-device section of a
// "/proc/devices" text, or -1 when it has none.
int MdpMajor(const std::string &text);

// The block major of "mdp", kept for the process once found; -1 while
// unknown.
extern int gnMdpMajor;

// One line of "mdadm -E" (line end cut), into the record. 0, or -1 for a
// line the record cannot take (logged).
int SuperblockLine(const char *szLine, RAID_SUPERBLOCK *pstSuperblock);
// Everything mdadm printed: 1 when it printed a line, 0 when nothing, -1
// when a line was refused.
int SuperblockText(const std::string &text, RAID_SUPERBLOCK *pstSuperblock);

} // namespace raid
