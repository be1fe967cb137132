// Removes the appliance's LVM from the unit's disks: every "vg<N>" group
// found on a physical volume of an internal, eSATA, expansion-unit or USB
// disk, and those physical volumes, pass after pass (removing a group can
// reveal more). A physical volume of any other group is someone's own LVM
// and is never touched. A pass that removes nothing new ends the call, so
// a removal that keeps failing cannot keep it going.
#include <set>
#include <string>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

namespace
{

bool OnUnitDisk(const char *szPvName)
{
    DISK_PORT_TYPE port = QORVExternalDiskPortCheck(szPvName);
    return port >= DISK_PORT_INTERNAL && port <= DISK_PORT_USB;
}

} // namespace

int QORVLvmRemoveAll()
{
    std::set<std::string> removedGroups;
    std::set<std::string> removedPvs;
    while (true) {
        if (QORVLvmPvscan() < 0) {
            return -1;
        }
        LVM_PV_SB_LIST *pList = nullptr;
        if (QORVLvmPvSbEnum(&pList) < 0) {
            return -1;
        }
        int cRemoved = 0;
        bool blFailed = false;
        for (LVM_PV_SB_LIST *pNode = pList; pNode; pNode = pNode->pNext) {
            const LVM_PV_SB *pPv = pNode->pInfo;
            if (!OnUnitDisk(pPv->szPvName)) {
                continue;
            }
            bool blOrphan = pPv->szVgPath[0] == '\0' && pPv->szVgUuid[0] == '\0';
            LVM_PATH stPath;
            bool blOwnGroup =
                pPv->szVgPath[0] != '\0' && QORVLvmPathParse(pPv->szVgPath, &stPath) == 0 && stPath.szLvName[0] == '\0';
            if (!blOrphan && !blOwnGroup) {
                continue;
            }
            if (blOwnGroup && !removedGroups.count(pPv->szVgPath)) {
                if (lvm::RemoveGroup(pPv->szVgPath)) {
                    removedGroups.insert(pPv->szVgPath);
                    ++cRemoved;
                } else {
                    // Its physical volumes stay: they still carry the group.
                    blFailed = true;
                    continue;
                }
            }
            if (QORVLvmPvRemove(pPv->szPvName) == 0) {
                if (removedPvs.insert(pPv->szPvName).second) {
                    ++cRemoved;
                }
            } else {
                blFailed = true;
            }
        }
        QORVLvmPvSbListFree(pList);
        if (cRemoved == 0) {
            if (blFailed) {
                QLIB_LOGERR("Failed to remove every LVM physical volume");
                QLIB_ERR_SET(ERR_EXEC);
                return -1;
            }
            return 0;
        }
    }
}
