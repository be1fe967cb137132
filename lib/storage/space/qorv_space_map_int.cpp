// The text of the space map and its history copies, and the safe
// replacement of the files beside it; see qorv_space_int.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_lock.h"
#include "qorv_disk.h"
#include "qorv_smart.h"
#include "qorv_space_int.h"

namespace space
{

namespace
{

// Every element of the map goes through here, so nesting comes from the depth alone; depth 3 puts
// three tabs before the text and a newline after it.
void Line(SpaceMapWriter *pWriter, int nDepth, const std::string &szLine)
{
    pWriter->szText.append(static_cast<size_t>(nDepth), '\t');
    pWriter->szText += szLine;
    pWriter->szText += '\n';
}

// The leading blank lets attributes be chained straight after a tag name, and the value is
// escaped; name "model" with value A"B gives ` model="A&quot;B"`.
std::string Attr(const char *szName, const char *szValue)
{
    return std::string(" ") + szName + "=\"" + SpaceXmlEscape(szValue) + "\"";
}

// Digits need no escaping, so the number is written as is; callers cast sizes to unsigned long
// long to reach this overload.
std::string Attr(const char *szName, unsigned long long ullValue)
{
    return std::string(" ") + szName + "=\"" + std::to_string(ullValue) + "\"";
}

// The signed form, so a negative value such as -1 keeps its sign.
std::string AttrInt(const char *szName, int nValue)
{
    return std::string(" ") + szName + "=\"" + std::to_string(nValue) + "\"";
}

// Null for any level not listed, which WriteRaid turns into an empty level attribute.
const char *LevelName(int nLevel)
{
    switch (nLevel) {
    case RAID_LEVEL_RAID0:
        return "raid0";
    case RAID_LEVEL_RAID1:
        return "raid1";
    case RAID_LEVEL_RAID5:
        return "raid5";
    case RAID_LEVEL_RAID6:
        return "raid6";
    case RAID_LEVEL_RAID10:
        return "raid10";
    case RAID_LEVEL_LINEAR:
        return "linear";
    default:
        return nullptr;
    }
}

// Any state not listed gives an empty text, so the disk still gets a status attribute, only an
// empty one.
const char *DiskStatus(int nState)
{
    switch (nState) {
    case RAID_DISK_IN_SYNC:
        return "normal";
    case RAID_DISK_FAULTY:
        return "failed";
    case RAID_DISK_ERROR:
        return "crashed";
    case RAID_DISK_REBUILDING:
        return "rebuilding";
    case RAID_DISK_SPARE:
        return "spare";
    default:
        return "";
    }
}

// The layout version of the system partitions on a disk, 0 when none.
int PartitionVersion(const char *szDisk)
{
    int nVersion = 0;
    // The check with 1 comes first, and the check with 0 runs only when that one does not return
    // 1; the version is the one stored by the check that returned 1.
    if (QORVPartitionCheckLayout(szDisk, 1, &nVersion) == 1 || QORVPartitionCheckLayout(szDisk, 0, &nVersion) == 1) {
        return nVersion;
    }
    return 0;
}

// A disk whose info cannot be read is left out of the text entirely. The info is freed on both
// paths.
void WriteDisk(SpaceMapWriter *pWriter, int nDepth, const RAID_DISK *pDisk)
{
    DISK_INFO *pInfo = nullptr;
    if (QORVDiskInfoGet(pDisk->szName, &pInfo) != 1 || !pInfo) {
        QLIB_LOGERR("failed to get disk info: [%s]", pDisk->szName);
        QORVDiskInfoFree(pInfo);
        return;
    }
    char szFirmware[SMART_FIRMWARE_TEXT_SIZE] = "";
    char szSerial[64] = "";
    // A failed read still writes the disk, with an empty serial; the firmware text is read but
    // never written.
    if (SmartFirmAndSerialRead(pInfo->szDevPath, szFirmware, sizeof(szFirmware), szSerial, sizeof(szSerial)) != 0) {
        QLIB_LOGERR("SmartFirmAndSerialRead failed");
        szSerial[0] = '\0';
    }
    // Opening and closing tags sit on separate lines with nothing between them, as for volumes and
    // targets.
    Line(pWriter, nDepth,
         "<disk" + Attr("status", DiskStatus(pDisk->nState)) + Attr("dev_path", pDisk->szName) +
             Attr("model", pInfo->szModel) + Attr("serial", szSerial) +
             AttrInt("partition_version", PartitionVersion(pInfo->szDevPath)) + AttrInt("slot", pDisk->nSlot) + ">");
    Line(pWriter, nDepth, "</disk>");
    QORVDiskInfoFree(pInfo);
}

// The level gets "+spare" when at least one member is a spare, so raid5 with one spare gives
// "raid5+spare". An unlisted level gives an empty level with no suffix. The version is the
// superblock's major.minor, for example "1.2".
void WriteRaid(SpaceMapWriter *pWriter, int nDepth, const RAID_INFO *pRaid)
{
    std::string szLevel;
    if (const char *szName = LevelName(pRaid->nLevel)) {
        szLevel = szName;
        if (pRaid->pDisks && QORVRaidDiskCount(pRaid->pDisks, RAID_DISK_SPARE) > 0) {
            szLevel += "+spare";
        }
    }
    Line(pWriter, nDepth,
         "<raid" + Attr("path", pRaid->szPath) + Attr("uuid", pRaid->szUuid) + Attr("level", szLevel.c_str()) +
             " version=\"" + std::to_string(pRaid->nSbMajor) + "." + std::to_string(pRaid->nSbMinor) + "\">");
    // Member disks are written only in history mode; in map mode the array element is empty.
    if (pWriter->nMode == SPACE_MAP_MODE_HISTORY) {
        Line(pWriter, nDepth + 1, "<disks>");
        for (const RAID_DISK *pDisk = pRaid->pDisks; pDisk; pDisk = pDisk->pNext) {
            WriteDisk(pWriter, nDepth + 2, pDisk);
        }
        Line(pWriter, nDepth + 1, "</disks>");
    }
    Line(pWriter, nDepth, "</raid>");
}

// The reference goes in the path attribute and the device path in dev_path, the same as
// WriteTarget.
void WriteVolume(SpaceMapWriter *pWriter, int nDepth, const char *szReference, const char *szPath)
{
    Line(pWriter, nDepth, "<volume" + Attr("path", szReference) + Attr("dev_path", szPath) + ">");
    Line(pWriter, nDepth, "</volume>");
}

void WriteTarget(SpaceMapWriter *pWriter, int nDepth, const char *szReference, const char *szPath)
{
    Line(pWriter, nDepth, "<iscsitrg" + Attr("path", szReference) + Attr("dev_path", szPath) + ">");
    Line(pWriter, nDepth, "</iscsitrg>");
}

// With a group record, the lvm element wraps every array of the space's list at depth 5, skipping
// nodes without info. Any group status other than normal is written as "crashed". Without a group,
// only the first array of the list is written.
void WriteDevice(SpaceMapWriter *pWriter, const SPACE_INFO *pSpace)
{
    Line(pWriter, 2, "<device>");
    if (const LVM_VG_INFO *pVg = pSpace->pVgInfo) {
        Line(pWriter, 3,
             "<lvm" + Attr("path", pVg->szPath) + Attr("uuid", pVg->szUuid) +
                 AttrInt("designed_pv_counts", pVg->nDesignedPvCount) +
                 Attr("status", pVg->nStatus == LVM_VG_STATUS_NORMAL ? "normal" : "crashed") +
                 Attr("total_size", static_cast<unsigned long long>(pVg->ullTotalSize)) +
                 Attr("free_size", static_cast<unsigned long long>(pVg->ullFreeSize)) +
                 Attr("pe_size", static_cast<unsigned long long>(pVg->ullPeSize)) + ">");
        Line(pWriter, 4, "<raids>");
        for (const RAID_LIST *pNode = pSpace->pRaidList; pNode; pNode = pNode->pNext) {
            if (pNode->pInfo) {
                WriteRaid(pWriter, 5, pNode->pInfo);
            }
        }
        Line(pWriter, 4, "</raids>");
        Line(pWriter, 3, "</lvm>");
    } else if (pSpace->pRaidList && pSpace->pRaidList->pInfo) {
        // Without a group a space is one array.
        WriteRaid(pWriter, 3, pSpace->pRaidList->pInfo);
    }
    Line(pWriter, 2, "</device>");
}

// This reads pVgInfo->pLvList, so it needs a group record; WriteReference calls it only when one
// is set. Any kind other than volume gets the target wrapper and writer.
void WriteLvList(SpaceMapWriter *pWriter, const SPACE_INFO *pSpace, int nKind)
{
    bool blVolumes = nKind == LVM_LV_KIND_VOLUME;
    Line(pWriter, 3, blVolumes ? "<volumes>" : "<iscsitrgs>");
    SpaceLvForEachKind(pWriter, 4, nKind, blVolumes ? WriteVolume : WriteTarget, pSpace->pVgInfo,
                       pSpace->pVgInfo->pLvList);
    Line(pWriter, 3, blVolumes ? "</volumes>" : "</iscsitrgs>");
}

// Pools, SSD caches, unused spaces and pools without a group get an empty reference element. A
// volume or target without a group is written as one element from the space's own reference and
// path.
void WriteReference(SpaceMapWriter *pWriter, const SPACE_INFO *pSpace)
{
    Line(pWriter, 2, "<reference>");
    bool blVg = pSpace->pVgInfo != nullptr;
    switch (pSpace->nType) {
    case SPACE_TYPE_VOLUME:
        if (blVg) {
            WriteLvList(pWriter, pSpace, LVM_LV_KIND_VOLUME);
        } else {
            WriteVolume(pWriter, 3, pSpace->szReference, pSpace->szPath);
        }
        break;
    case SPACE_TYPE_ISCSI:
        if (blVg) {
            WriteLvList(pWriter, pSpace, LVM_LV_KIND_ISCSI);
        } else {
            WriteTarget(pWriter, 3, pSpace->szReference, pSpace->szPath);
        }
        break;
    case SPACE_TYPE_POOL:
        if (blVg) {
            WriteLvList(pWriter, pSpace, LVM_LV_KIND_VOLUME);
            WriteLvList(pWriter, pSpace, LVM_LV_KIND_ISCSI);
        }
        break;
    case SPACE_TYPE_SSD_CACHE:
    case SPACE_TYPE_UNUSED:
        break;
    default:
        QLIB_LOGERR("unknown space type: %d", pSpace->nType);
        QLIB_LOGERR("unknown space type: %d", pSpace->nType);
        break;
    }
    Line(pWriter, 2, "</reference>");
}

} // namespace

// "a<b" becomes "a&lt;b" and a tab becomes "&#9;". Other bytes below 0x20 are dropped. Bytes from
// 0x80 up are copied unchanged, so UTF-8 sequences pass through.
std::string SpaceXmlEscape(const char *szText)
{
    std::string out;
    for (const char *p = szText; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Control characters other than tab, line feed and carriage
            // return are not allowed in XML at all; those three are kept
            // as character references, since a parser folds them into
            // blanks inside an attribute.
            if (*p == '\t' || *p == '\n' || *p == '\r') {
                out += "&#";
                out += std::to_string(static_cast<int>(*p));
                out += ';';
            } else if (static_cast<unsigned char>(*p) >= 0x20) {
                out += *p;
            }
            break;
        }
    }
    return out;
}

void SpaceLvForEachKind(SpaceMapWriter *pWriter, int nDepth, int nKind, SpaceMapElementWriter pfnWrite,
                        const LVM_VG_INFO *pVgInfo, const LVM_LV_INFO *pLvList)
{
    // pVgInfo is only tested here; the walk itself runs over pLvList.
    if (!pWriter || !pfnWrite || !pVgInfo) {
        return;
    }
    for (const LVM_LV_INFO *pLv = pLvList; pLv; pLv = pLv->pNext) {
        if (pLv->nKind == nKind) {
            pfnWrite(pWriter, nDepth, pLv->szReference, pLv->szPath);
        }
    }
}

// This appends and never clears szText, so a writer that already holds text keeps it ahead of the
// map. For each space, its device element is written before its reference element.
void SpaceMapTextWrite(SpaceMapWriter *pWriter, const SPACE_INFO *pList)
{
    Line(pWriter, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Line(pWriter, 0, "<spaces>");
    for (const SPACE_INFO *pSpace = pList; pSpace; pSpace = pSpace->pNext) {
        Line(pWriter, 1, "<space" + Attr("path", pSpace->szPath) + Attr("reference", pSpace->szReference) + " >");
        WriteDevice(pWriter, pSpace);
        WriteReference(pWriter, pSpace);
        Line(pWriter, 1, "</space>");
    }
    Line(pWriter, 0, "</spaces>");
}

bool SpaceFileReplace(const std::string &szPath, const std::string &szText, const char **pszStep)
{
    std::string szTmp = szPath + ".tmp";
    *pszStep = "fopen";
    // A name left from an earlier run would make the exclusive open fail, so it is removed first;
    // ENOENT just means there was nothing left.
    if (unlink(szTmp.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    // O_EXCL together with O_NOFOLLOW means a link that appears at the temporary name is never
    // opened through.
    FdGuard fd(open(szTmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.fd < 0) {
        return false;
    }
    // The mode stands whatever the process's file-creation mask is.
    bool blOk = fchmod(fd.fd, 0644) == 0;
    // A partial write resumes from cbDone, EINTR is retried, and a write of zero bytes counts as
    // failure so the loop cannot spin.
    for (size_t cbDone = 0; blOk && cbDone < szText.size();) {
        ssize_t cb = write(fd.fd, szText.data() + cbDone, szText.size() - cbDone);
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        blOk = cb > 0;
        cbDone += blOk ? static_cast<size_t>(cb) : 0;
    }
    // The data is synced before the rename, so the file that takes the real name already has its
    // content on disk.
    blOk = blOk && fsync(fd.fd) == 0;
    // Close runs even after a failure, so the descriptor is always closed; a failed close also
    // fails the call.
    blOk = fd.Close() == 0 && blOk;
    if (blOk) {
        *pszStep = "rename";
        // The rename swaps the file in one step, so a reader sees either the old text or the new
        // text.
        blOk = rename(szTmp.c_str(), szPath.c_str()) == 0;
    }
    if (!blOk) {
        // errno is saved so that unlink cannot overwrite the error of the step that failed. Every
        // step before the rename reports "fopen".
        int nErr = errno;
        unlink(szTmp.c_str());
        errno = nErr;
    }
    return blOk;
}

int SpaceMapMetaCollect(const SPACE_INFO *pSpace, const QORV_BLOCK *pBlock, SPACE_META **ppMetaList)
{
    if (!pSpace || !pBlock || !ppMetaList) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SPACE_META *pMeta = SpaceMetaAlloc();
    if (!pMeta) {
        QLIB_LOGERR("failed to alloc space meta, errno=%m");
        return -1;
    }
    (void)snprintf(pMeta->szPath, sizeof(pMeta->szPath), "%s", pSpace->szPath);
    (void)snprintf(pMeta->szReuseSpaceId, sizeof(pMeta->szReuseSpaceId), "%s", pBlock->szReuseSpaceId);
    (void)snprintf(pMeta->szDesc, sizeof(pMeta->szDesc), "%s", pBlock->szDesc);
    // Each text is copied cut to its field's size. The result is the push's result.
    return QORVSpaceMetaPush(ppMetaList, pMeta);
}

int SpaceListContains(SPACE_INFO *pList, const char *szPath)
{
    if (!szPath) {
        return 0;
    }
    // The other fields are zeroed, so only the path filters. Any search result other than 1, an
    // error included, gives 0.
    SPACE_FILTER filter = {};
    filter.szSpacePath = szPath;
    return QORVSpaceInfoSearch(pList, &filter, nullptr) == 1 ? 1 : 0;
}

int SpaceMapKnownSpaceTake(const RAID_INFO *pRaid, SPACE_INFO *pChain, SPACE_INFO **ppSpace)
{
    *ppSpace = nullptr;
    SPACE_INFO *pPools = nullptr;
    // Both lists are enumerated fresh on each call, so this works from the current spaces.
    if (QORVSpaceInfoEnumByType(SPACE_TYPE_POOL, &pPools) < 0) {
        QLIB_LOGERR("failed to enum pool. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    SPACE_INFO *pVolumes = nullptr;
    if (QORVSpaceInfoEnumByType(SPACE_TYPE_VOLUME | SPACE_TYPE_ISCSI, &pVolumes) < 0) {
        QLIB_LOGERR("failed to enum volume/Lun. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        QORVSpaceInfoFree(pPools);
        return -1;
    }
    SPACE_FILTER filter = {};
    filter.szRaidPath = pRaid->szPath;
    SPACE_INFO *pFound = nullptr;
    // Only the first pool with the array is looked at. If the chain already holds it, the search
    // moves on to volumes and does not look for another pool. Splitting the space off keeps it
    // alive after pPools is freed.
    if (QORVSpaceInfoSearch(pPools, &filter, &pFound) == 1 && !SpaceListContains(pChain, pFound->szPath)) {
        (void)snprintf(pFound->szReference, sizeof(pFound->szReference), "%s", "@storage_pool");
        *ppSpace = QORVSpaceSplitFromList(&pPools, pFound);
    } else if (QORVSpaceInfoSearch(pVolumes, &filter, &pFound) == 1 && strcmp(pFound->szDevice, pFound->szPath) == 0 &&
               !SpaceListContains(pChain, pFound->szPath)) {
        *ppSpace = QORVSpaceSplitFromList(&pVolumes, pFound);
    }
    // Both lists are freed whatever was found; a space split off above is not part of them any
    // more.
    QORVSpaceInfoFree(pPools);
    QORVSpaceInfoFree(pVolumes);
    return *ppSpace ? 1 : 0;
}

} // namespace space
