// Reads the space map, the XML file in which the system keeps the list of
// its spaces: one "space" element per space with its arrays, its volume
// group and what lives on it. A damaged element is logged and skipped;
// only a file that cannot be read as a space map fails the whole read.
//
// Deleting a space acts on the arrays and groups the map names, so a map
// that is not a regular file of root's own with one link is refused:
// anyone else could have planted it, or a hard link to an older map of
// root's. The file is checked on the descriptor it is then read from, so
// it cannot be swapped between the check and the read.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_space.h"

namespace
{

// Sizes of the texts an attribute may give, as the records keep them.
constexpr size_t kVolumePathSize = 257;
constexpr size_t kReferenceDevPathSize = 128;
constexpr size_t kLvNameSize = 128;

// Copies an attribute's text into a record's field. A text too long for
// it makes the element a damaged one (logged, skipped): cut, a path or
// name would point at another array, group or volume.
bool CopyAttr(char *szField, size_t cbField, const char *szText)
{
    if (QLIBCCopyOut(szField, cbField, szText) != 0) {
        QLIB_LOGERR("too long for its field: '%.64s...'", szText);
        return false;
    }
    return true;
}

bool IsElement(const xmlNode *pNode, const char *szName)
{
    return pNode->type == XML_ELEMENT_NODE && xmlStrcmp(pNode->name, BAD_CAST szName) == 0;
}

bool IsAttr(const xmlAttr *pAttr, const char *szName)
{
    return xmlStrcmp(pAttr->name, BAD_CAST szName) == 0;
}

// An attribute's value is the text of its first child; null without one.
const char *AttrValue(const xmlAttr *pAttr)
{
    const xmlNode *pText = pAttr->children;
    return pText && pText->content ? reinterpret_cast<const char *>(pText->content) : nullptr;
}

const char *AttrText(const xmlAttr *pAttr)
{
    const char *szValue = AttrValue(pAttr);
    return szValue ? szValue : "";
}

// Appends an array at the tail of the space's list: pushing behind the
// last node is appending.
int AppendRaid(SPACE_INFO *pSpace, RAID_INFO *pRaid)
{
    if (!pSpace->pRaidList) {
        return QORVRaidListPush(&pSpace->pRaidList, pRaid);
    }
    RAID_LIST *pTail = pSpace->pRaidList;
    while (pTail->pNext) {
        pTail = pTail->pNext;
    }
    return QORVRaidListPush(&pTail, pRaid);
}

int RaidLevel(const char *szLevel)
{
    static const struct {
        const char *szPrefix;
        int nLevel;
    } levels[] = {
        {"raid6", RAID_LEVEL_RAID6}, {"raid5", RAID_LEVEL_RAID5}, {"raid10", RAID_LEVEL_RAID10},
        {"raid1", RAID_LEVEL_RAID1}, {"raid0", RAID_LEVEL_RAID0}, {"linear", RAID_LEVEL_LINEAR},
    };
    for (const auto &level : levels) {
        if (strncmp(szLevel, level.szPrefix, strlen(level.szPrefix)) == 0) {
            return level.nLevel;
        }
    }
    QLIB_LOGERR("bad parameters: raid_level='%s'", szLevel);
    return 0;
}

void ReadRaid(SPACE_INFO *pSpace, const xmlNode *pNode)
{
    RAID_INFO *pRaid = QORVRaidInfoAlloc();
    if (!pRaid) {
        return;
    }
    for (const xmlAttr *pAttr = pNode->properties; pAttr; pAttr = pAttr->next) {
        if (IsAttr(pAttr, "path")) {
            if (!CopyAttr(pRaid->szPath, sizeof(pRaid->szPath), AttrText(pAttr))) {
                QORVRaidInfoFree(pRaid);
                return;
            }
        } else if (IsAttr(pAttr, "level")) {
            if (const char *szLevel = AttrValue(pAttr)) {
                pRaid->nLevel = RaidLevel(szLevel);
            } else {
                QLIB_LOGERR("bad parameters");
            }
        } else if (IsAttr(pAttr, "uuid")) {
            if (!CopyAttr(pRaid->szUuid, sizeof(pRaid->szUuid), AttrText(pAttr))) {
                QORVRaidInfoFree(pRaid);
                return;
            }
        } else if (!IsAttr(pAttr, "version")) {
            QLIB_LOGERR("Unknown attr: '%s'", reinterpret_cast<const char *>(pAttr->name));
            QORVRaidInfoFree(pRaid);
            return;
        }
    }
    if (AppendRaid(pSpace, pRaid) < 0) {
        QLIB_LOGERR("Failed to push RAID: '%s'", pRaid->szPath);
        QORVRaidInfoFree(pRaid);
    }
}

void ReadLvm(SPACE_INFO *pSpace, const xmlNode *pNode)
{
    LVM_VG_INFO *pVg = QORVLvmVgInfoAlloc();
    if (!pVg) {
        QLIB_LOGERR("Bad parameters");
        return;
    }
    for (const xmlAttr *pAttr = pNode->properties; pAttr; pAttr = pAttr->next) {
        const char *szText = AttrText(pAttr);
        if (IsAttr(pAttr, "path")) {
            // "/dev/" and the group's name; "/dev" alone names none.
            if (!CopyAttr(pVg->szPath, sizeof(pVg->szPath), szText) ||
                (strncmp(pVg->szPath, "/dev", 4) == 0 &&
                 !CopyAttr(pVg->szName, sizeof(pVg->szName), strlen(pVg->szPath) > 5 ? pVg->szPath + 5 : ""))) {
                QORVLvmVgInfoFree(pVg);
                return;
            }
            if (strncmp(pVg->szPath, "/dev", 4) != 0) {
                QLIB_LOGERR("Bad vg path: %s", pVg->szPath);
            }
        } else if (IsAttr(pAttr, "designed_pv_counts")) {
            pVg->nDesignedPvCount = atoi(szText);
        } else if (IsAttr(pAttr, "uuid")) {
            if (!CopyAttr(pVg->szUuid, sizeof(pVg->szUuid), szText)) {
                QORVLvmVgInfoFree(pVg);
                return;
            }
        } else if (IsAttr(pAttr, "status")) {
            pVg->nStatus = strcmp(szText, "normal") == 0 ? LVM_VG_STATUS_NORMAL : LVM_VG_STATUS_CRASHED;
        } else if (IsAttr(pAttr, "total_size")) {
            pVg->ullTotalSize = strtoull(szText, nullptr, 10);
        } else if (IsAttr(pAttr, "free_size")) {
            pVg->ullFreeSize = strtoull(szText, nullptr, 10);
        } else if (IsAttr(pAttr, "pe_size")) {
            pVg->ullPeSize = strtoull(szText, nullptr, 10);
        } else {
            QLIB_LOGERR("Unknown attr: '%s'", reinterpret_cast<const char *>(pAttr->name));
            QORVLvmVgInfoFree(pVg);
            return;
        }
    }
    for (const xmlNode *pRaids = pNode->children; pRaids; pRaids = pRaids->next) {
        if (!IsElement(pRaids, "raids")) {
            continue;
        }
        for (const xmlNode *pRaid = pRaids->children; pRaid; pRaid = pRaid->next) {
            if (IsElement(pRaid, "raid")) {
                ReadRaid(pSpace, pRaid);
            }
        }
    }
    // The group is built on the space's arrays.
    for (const RAID_LIST *pNode2 = pSpace->pRaidList; pNode2; pNode2 = pNode2->pNext) {
        if (pNode2->pInfo && QLIBCSzListPush(&pVg->pslPvNames, pNode2->pInfo->szPath) < 0) {
            QLIB_LOGERR("Failed to push PV '%s'", pNode2->pInfo->szPath);
        }
    }
    // A second group element replaces the first rather than leaking it.
    QORVLvmVgInfoFree(pSpace->pVgInfo);
    pSpace->pVgInfo = pVg;
}

// A logical volume of a pool: a volume (kind 1) or an iSCSI target (kind 2).
void AddLv(SPACE_INFO *pSpace, int nKind, const char *szPath, const char *szDevPath)
{
    LVM_VG_INFO *pVg = pSpace->pVgInfo;
    if (!pVg) {
        QLIB_LOGERR("<reference> SHOULD not be in front of <devices>");
        return;
    }
    const char *szSlash = strrchr(szDevPath, '/');
    if (!szSlash) {
        QLIB_LOGERR("not lv path: %s", szDevPath);
        return;
    }
    LVM_LV_INFO *pLv = QORVLvmLvInfoAlloc();
    if (!pLv) {
        QLIB_LOGERR("Failed to alloc lv info");
        return;
    }
    pLv->nKind = nKind;
    std::string szLvPath = std::string(pVg->szPath) + "/" + (szSlash + 1);
    std::string szMapper = std::string("/dev/mapper/") + pVg->szName + "-" + (szSlash + 1);
    if (!CopyAttr(pLv->szReference, sizeof(pLv->szReference), szPath) ||
        !CopyAttr(pLv->szName, kLvNameSize, szSlash + 1) ||
        !CopyAttr(pLv->szPath, sizeof(pLv->szPath), szLvPath.c_str()) ||
        !CopyAttr(pLv->szMapperDev, sizeof(pLv->szMapperDev), szMapper.c_str())) {
        QORVLvmLvInfoListFree(pLv);
        return;
    }
    QORVLvmLvInfoListAppend(&pVg->pLvList, pLv);
}

// A "volume" (nKind 1) or "iscsitrg" (nKind 2) element under "reference".
void ReadReferenced(SPACE_INFO *pSpace, const xmlNode *pNode, int nKind)
{
    char szPath[kVolumePathSize] = "";
    char szDevPath[kReferenceDevPathSize] = "";
    for (const xmlAttr *pAttr = pNode->properties; pAttr; pAttr = pAttr->next) {
        if (IsAttr(pAttr, "path")) {
            if (!CopyAttr(szPath, sizeof(szPath), AttrText(pAttr))) {
                return;
            }
        } else if (IsAttr(pAttr, "dev_path")) {
            if (!CopyAttr(szDevPath, sizeof(szDevPath), AttrText(pAttr))) {
                return;
            }
        } else {
            QLIB_LOGERR("Unknown attr: '%s'", reinterpret_cast<const char *>(pAttr->name));
            return;
        }
    }
    int nOwnType = nKind == LVM_LV_KIND_VOLUME ? SPACE_TYPE_VOLUME : SPACE_TYPE_ISCSI;
    if (pSpace->nType == nOwnType) {
        // The element's own path fits: both fields are of one size.
        (void)QLIBCCopyOut(pSpace->szReference, sizeof(pSpace->szReference), szPath);
    } else if (pSpace->nType == SPACE_TYPE_POOL) {
        AddLv(pSpace, nKind, szPath, szDevPath);
    } else if (nKind == LVM_LV_KIND_VOLUME) {
        QLIB_LOGERR("can not distinguish which space it is referenced: %d", pSpace->nType);
    } else {
        QLIB_LOGERR("not iscsitrg tag");
    }
}

// The type a reference text gives a space, and the reference it keeps;
// false when the reference is too long to keep.
bool ReadReferenceAttr(SPACE_INFO *pSpace, const char *szText)
{
    static const char szSsdCache[] = "@ssd_cache";
    const char *szReference = szText;
    if (strncmp(szText, "/volume", 7) == 0) {
        pSpace->nType = SPACE_TYPE_VOLUME;
    } else if (strcmp(szText, "@storage_pool") == 0) {
        pSpace->nType = SPACE_TYPE_POOL;
    } else if (strcmp(szText, "@unused") == 0) {
        pSpace->nType = SPACE_TYPE_UNUSED;
    } else if (strncmp(szText, szSsdCache, strlen(szSsdCache)) == 0) {
        // "@ssd_cache", one separator, then the cache's name.
        pSpace->nType = SPACE_TYPE_SSD_CACHE;
        szReference = strlen(szText) > strlen(szSsdCache) + 1 ? szText + strlen(szSsdCache) + 1 : "";
    } else {
        pSpace->nType = SPACE_TYPE_ISCSI;
    }
    return CopyAttr(pSpace->szReference, sizeof(pSpace->szReference), szReference);
}

SPACE_INFO *ReadSpace(const xmlNode *pNode)
{
    SPACE_INFO *pSpace = QORVSpaceInfoAlloc();
    if (!pSpace) {
        xmlChar *szName = xmlGetProp(pNode, BAD_CAST "path");
        QLIB_LOGERR("Failed to alloc for space name='%s'", szName ? reinterpret_cast<const char *>(szName) : "");
        xmlFree(szName);
        return nullptr;
    }
    for (const xmlAttr *pAttr = pNode->properties; pAttr; pAttr = pAttr->next) {
        if (IsAttr(pAttr, "path")) {
            if (!CopyAttr(pSpace->szPath, sizeof(pSpace->szPath), AttrText(pAttr))) {
                QORVSpaceInfoFree(pSpace);
                return nullptr;
            }
        } else if (IsAttr(pAttr, "reference")) {
            if (!ReadReferenceAttr(pSpace, AttrText(pAttr))) {
                QORVSpaceInfoFree(pSpace);
                return nullptr;
            }
            memcpy(pSpace->szDevice, pSpace->szPath, sizeof(pSpace->szDevice));
        }
    }
    for (const xmlNode *pChild = pNode->children; pChild; pChild = pChild->next) {
        if (IsElement(pChild, "device")) {
            for (const xmlNode *pDev = pChild->children; pDev; pDev = pDev->next) {
                if (IsElement(pDev, "raid")) {
                    ReadRaid(pSpace, pDev);
                } else if (IsElement(pDev, "lvm")) {
                    ReadLvm(pSpace, pDev);
                }
            }
        } else if (IsElement(pChild, "reference")) {
            for (const xmlNode *pRef = pChild->children; pRef; pRef = pRef->next) {
                if (IsElement(pRef, "volumes") || IsElement(pRef, "iscsitrgs")) {
                    bool blVolumes = IsElement(pRef, "volumes");
                    for (const xmlNode *pItem = pRef->children; pItem; pItem = pItem->next) {
                        if (IsElement(pItem, blVolumes ? "volume" : "iscsitrg")) {
                            ReadReferenced(pSpace, pItem, blVolumes ? LVM_LV_KIND_VOLUME : LVM_LV_KIND_ISCSI);
                        }
                    }
                } else if (IsElement(pRef, "volume")) {
                    pSpace->nType = SPACE_TYPE_VOLUME;
                    ReadReferenced(pSpace, pRef, LVM_LV_KIND_VOLUME);
                } else if (IsElement(pRef, "iscsitrg")) {
                    pSpace->nType = SPACE_TYPE_ISCSI;
                    ReadReferenced(pSpace, pRef, LVM_LV_KIND_ISCSI);
                }
            }
        }
    }
    return pSpace;
}

// Frees the document and libxml2's global parser state however the read ends.
struct XmlDoc {
    xmlDocPtr pDoc = nullptr;
    XmlDoc() = default;
    XmlDoc(const XmlDoc &) = delete;
    XmlDoc &operator=(const XmlDoc &) = delete;
    ~XmlDoc()
    {
        if (pDoc) {
            xmlFreeDoc(pDoc);
        }
        xmlCleanupParser();
    }
};

} // namespace

int QORVSpaceMapFileParse(const char *szFile, SPACE_INFO **ppList)
{
    if (!szFile || !ppList || !strstr(szFile, ".xml")) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A link that leads nowhere is refused below like any other link.
    struct stat st;
    if (lstat(szFile, &st) != 0) {
        return 0;
    }
    FdGuard fd(QLIBCFdOpenOwn(szFile, O_RDONLY, 0));
    if (fd.fd < 0 && errno != ELOOP && errno != EPERM && errno != EMLINK) {
        QLIB_LOGERR("Failed to parse %s\n", szFile);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (fd.fd < 0) {
        QLIB_LOGERR("Refused %s: not a regular file owned by root", szFile);
        QLIB_ERR_SET(ERR_ACCESS);
        return -1;
    }

    XmlDoc doc;
    doc.pDoc = xmlReadFd(fd.fd, szFile, nullptr, 0);
    if (!doc.pDoc) {
        QLIB_LOGERR("Failed to parse %s\n", szFile);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    const xmlNode *pRoot = xmlDocGetRootElement(doc.pDoc);
    if (!pRoot) {
        QLIB_LOGERR("Failed to get root node from %s\n", szFile);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    if (xmlStrcmp(pRoot->name, BAD_CAST "spaces") != 0) {
        QLIB_LOGERR("Bad root tag name %s\n", reinterpret_cast<const char *>(pRoot->name));
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }

    SPACE_INFO *pHead = nullptr;
    SPACE_INFO **ppTail = &pHead;
    int cSpaces = 0;
    for (const xmlNode *pNode = pRoot->children; pNode; pNode = pNode->next) {
        if (!IsElement(pNode, "space")) {
            continue;
        }
        SPACE_INFO *pSpace = ReadSpace(pNode);
        if (!pSpace) {
            continue;
        }
        *ppTail = pSpace;
        ppTail = &pSpace->pNext;
        ++cSpaces;
    }
    // The spaces read follow whatever the caller's chain held.
    SPACE_INFO **ppEnd = ppList;
    while (*ppEnd) {
        ppEnd = &(*ppEnd)->pNext;
    }
    *ppEnd = pHead;
    return cSpaces;
}
