// Lists the physical volumes pvs reports, each with its group's path (for
// the appliance's own "vg<N>" groups), the group's UUID and its number of
// physical volumes.
#include <cstdlib>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

// Returns how many volumes were added, or -1. The new nodes are linked in front of whatever
// *ppList already held.
int QORVLvmPvSbEnum(LVM_PV_SB_LIST **ppList)
{
    if (!ppList) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> argv = {LVM_PVS, "--noheading", "-o", "pv_name,vg_name,vg_uuid,pv_count", "--separator",
                                     "|"};
    std::string szOutput;
    if (lvm::RunRead(argv, szOutput) < 0) {
        QLIB_LOGERR("Failed to do '%s'", lvm::CommandText(argv).c_str());
        return -1;
    }
    LVM_PV_SB_LIST *pList = nullptr;
    int cPvs = 0;
    for (const std::string &line : lvm::Lines(szOutput)) {
        LVM_PV_SB stPv;
        // Lines the parser rejects are skipped; only non-blank ones are logged, so an empty
        // trailing line passes silently.
        if (!lvm::ParsePvsLine(line, stPv)) {
            if (!lvm::Trimmed(line).empty()) {
                QLIB_LOGERR("Failed to parse '%s'", line.c_str());
            }
            continue;
        }
        LVM_PV_SB *pPvSb = static_cast<LVM_PV_SB *>(calloc(1, sizeof(LVM_PV_SB)));
        // On failure every node made in this call is freed. The caller's list is not touched,
        // since the new chain has not yet been joined to it.
        if (!pPvSb || QORVLvmPvSbListPush(&pList, pPvSb) < 0) {
            QLIB_LOGERR("Failed to calloc, errno=%m");
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            free(pPvSb);
            QORVLvmPvSbListFree(pList);
            return -1;
        }
        *pPvSb = stPv;
        ++cPvs;
    }
    // The new chain's tail is linked to the caller's old head. If nothing was found, *ppList is
    // left unchanged and 0 is returned.
    if (pList) {
        LVM_PV_SB_LIST *pTail = pList;
        while (pTail->pNext) {
            pTail = pTail->pNext;
        }
        pTail->pNext = *ppList;
        *ppList = pList;
    }
    return cPvs;
}
