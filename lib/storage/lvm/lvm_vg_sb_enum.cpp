// Lists the volume groups with their physical and logical volumes, as vgs
// reports them. Groups go in front of the list, so it ends up in the
// reverse order of vgs. A group that vgs lists without a physical volume
// fails the whole listing: the storage code would take it for a group it
// may remove or rebuild.
#include <syslog.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

namespace
{

// The physical volumes of a group, one per line, indented.
void ReadPvNames(LVM_VG_SB *pVgSb)
{
    std::string szOutput;
    std::vector<std::string> argv = {LVM_VGS, "--noheading", "-o", "pv_name", pVgSb->szPath};
    if (lvm::RunRead(argv, szOutput) < 0) {
        return;
    }
    for (const std::string &line : lvm::Lines(szOutput)) {
        std::string szPvName = lvm::Trimmed(line);
        if (!szPvName.empty()) {
            QLIBCSzListPush(&pVgSb->pslPvNames, szPvName.c_str());
        }
    }
}

// The logical volumes of a group. A line that cannot be read leaves the
// group without any (a group without volumes prints one line of empty
// fields).
void ReadLvs(LVM_VG_SB *pVgSb)
{
    std::string szOutput;
    std::vector<std::string> argv = {LVM_VGS,   "--noheading", pVgSb->szPath, "-o",          "lv_name,lv_uuid,lv_size",
                                     "--units", "b",           "--nosuffix",  "--separator", "|"};
    if (lvm::RunRead(argv, szOutput) < 0) {
        return;
    }
    LVM_LV_INFO *pList = nullptr;
    for (const std::string &line : lvm::Lines(szOutput)) {
        if (lvm::Trimmed(line).empty()) {
            continue;
        }
        lvm::VgsLvLine lv;
        if (!lvm::ParseVgsLvLine(line, pVgSb->szPath, lv)) {
            QLIB_LOGERR("Failed to get lv_name lv_uuid from '%s'", line.c_str());
            QORVLvmLvInfoListFree(pList);
            return;
        }
        LVM_LV_INFO *pLvInfo = QORVLvmLvInfoAlloc();
        if (!pLvInfo) {
            QLIB_LOGERR("Failed to alloc lv info for '%s'", line.c_str());
            QORVLvmLvInfoListFree(pList);
            return;
        }
        // A cut name or path would name another volume: such a line counts
        // as one that cannot be parsed.
        if (QLIBCCopyOut(pLvInfo->szName, sizeof(pLvInfo->szName), lv.name) != 0 ||
            QLIBCCopyOut(pLvInfo->szPath, sizeof(pLvInfo->szPath), std::string(pVgSb->szPath) + "/" + lv.name) != 0 ||
            QLIBCCopyOut(pLvInfo->szUuid, sizeof(pLvInfo->szUuid), lv.uuid) != 0) {
            QLIB_LOGERR("lv info of '%s' does not fit its record", line.c_str());
            QORVLvmLvInfoListFree(pLvInfo);
            QORVLvmLvInfoListFree(pList);
            return;
        }
        pLvInfo->ullSize = lv.ullSize;
        QORVLvmLvInfoListAppend(&pList, pLvInfo);
    }
    pVgSb->pLvList = pList;
}

} // namespace

int QORVLvmVgSbEnum(LVM_VG_SB_LIST **ppList)
{
    if (!ppList) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!QLIBCConfSupportRaid()) {
        return 0;
    }
    std::vector<std::string> argv = {
        LVM_VGS,       "--noheading", "-o",     "vg_name,vg_uuid,vg_size,vg_free,vg_extent_size",
        "--separator", "|",           "--unit", "b"};
    std::string szOutput;
    if (lvm::RunRead(argv, szOutput) < 0) {
        QLIB_LOGERR("Failed to do '%s'", lvm::CommandText(argv).c_str());
        return -1;
    }
    LVM_VG_SB_LIST *pList = nullptr;
    int cGroups = 0;
    for (const std::string &line : lvm::Lines(szOutput)) {
        if (lvm::Trimmed(line).empty()) {
            continue;
        }
        LVM_VG_SB *pVgSb = QORVLvmVgSbAlloc();
        if (!pVgSb) {
            QLIB_LOGERR("Failed to calloc for '%s', errno=%m", line.c_str());
            QORVLvmVgSbListFree(pList);
            return -1;
        }
        lvm::VgsLine vg;
        if (!lvm::ParseVgsLine(line, vg)) {
            QLIB_LOGERR("Failed to get lv_name lv_uuid from '%s'", line.c_str());
            QORVLvmVgSbFree(pVgSb);
            continue;
        }
        // A cut name or path would name another group: left out as a
        // line that cannot be parsed is.
        if (QLIBCCopyOut(pVgSb->szName, sizeof(pVgSb->szName), vg.name) != 0 ||
            QLIBCCopyOut(pVgSb->szPath, sizeof(pVgSb->szPath), "/dev/" + vg.name) != 0 ||
            QLIBCCopyOut(pVgSb->szUuid, sizeof(pVgSb->szUuid), vg.uuid) != 0) {
            QLIB_LOGERR("vg info of '%s' does not fit its record", line.c_str());
            QORVLvmVgSbFree(pVgSb);
            continue;
        }
        pVgSb->ullSize = vg.ullSize;
        pVgSb->ullFree = vg.ullFree;
        pVgSb->ullExtentSize = vg.ullExtentSize;
        ReadPvNames(pVgSb);
        ReadLvs(pVgSb);
        if (!pVgSb->pslPvNames || pVgSb->pslPvNames->nItem == 0) {
            std::vector<std::string> argvPv = {LVM_VGS, "--noheading", "-o", "pv_name", pVgSb->szPath};
            QLIB_LOGERR("Failed to get pv by doing '%s'", lvm::CommandText(argvPv).c_str());
            QLIB_ERR_SET(ERR_NOT_FOUND);
            QORVLvmVgSbFree(pVgSb);
            QORVLvmVgSbListFree(pList);
            return -1;
        }
        LVM_VG_SB_LIST *pNode = static_cast<LVM_VG_SB_LIST *>(calloc(1, sizeof(LVM_VG_SB_LIST)));
        if (!pNode) {
            // Only groups that are listed are counted: a caller walks the
            // list by the count.
            QLIB_LOG(LOG_DEBUG, "Failed to calloc, errno=%m");
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            QORVLvmVgSbFree(pVgSb);
            continue;
        }
        pNode->pInfo = pVgSb;
        pNode->pNext = pList;
        pList = pNode;
        ++cGroups;
    }
    if (cGroups > 0) {
        // Whatever the caller listed before stays behind the new groups.
        LVM_VG_SB_LIST *pTail = pList;
        while (pTail->pNext) {
            pTail = pTail->pNext;
        }
        pTail->pNext = *ppList;
        *ppList = pList;
    }
    return cGroups;
}
