// Fuzz target for the map writer against the map reader: a chain of
// spaces made from the input (pools with their groups, volumes and
// targets, plain arrays, caches and unused spaces, with names full of XML
// specials) is written with QORVSpaceMapFileWrite and read back with
// QORVSpaceMapFileParse; what is read must equal what was written.
#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qorv_space.h"

namespace
{

// detail is printed after the message and names the space whose field differs.
void Check(bool ok, const char *what, const std::string &detail = "")
{
    if (!ok) {
        fprintf(stderr, "space_map_roundtrip: %s %s\n", what, detail.c_str());
        abort();
    }
}

void Quiet(void *, const char *, ...) {}

// A name of printable text, XML specials and the blanks the map keeps.
std::string Name(FuzzedDataProvider &fdp, size_t cchMax)
{
    // The highest index, sizeof(kChars) - 2, is the last real character '=', so the terminating
    // NUL is never drawn.
    static const char kChars[] = "abcXYZ09_-.:/@&<>\"' \t\n\r;#=";
    std::string name;
    // The length may be zero, so empty names and UUIDs are drawn too.
    size_t cch = fdp.ConsumeIntegralInRange<size_t>(0, cchMax);
    for (size_t i = 0; i < cch; ++i) {
        name += kChars[fdp.ConsumeIntegralInRange<size_t>(0, sizeof(kChars) - 2)];
    }
    return name;
}

void Copy(char *szDst, size_t cb, const std::string &text)
{
    // snprintf cuts text to cb - 1 bytes and terminates it, so the field holds what Compare later
    // reads back, not the full drawn name.
    snprintf(szDst, cb, "%s", text.c_str());
}

const int kLevels[] = {RAID_LEVEL_RAID0, RAID_LEVEL_RAID1,  RAID_LEVEL_RAID5,
                       RAID_LEVEL_RAID6, RAID_LEVEL_RAID10, RAID_LEVEL_LINEAR};

void AddRaid(FuzzedDataProvider &fdp, SPACE_INFO *pSpace)
{
    RAID_INFO *pRaid = QORVRaidInfoAlloc();
    // Array paths run from /dev/md2 to /dev/md300.
    Copy(pRaid->szPath, sizeof(pRaid->szPath), "/dev/md" + std::to_string(fdp.ConsumeIntegralInRange(2, 300)));
    Copy(pRaid->szUuid, sizeof(pRaid->szUuid), Name(fdp, 63));
    // Index 0 to 5 covers all six entries of kLevels.
    pRaid->nLevel = kLevels[fdp.ConsumeIntegralInRange<size_t>(0, 5)];
    // Walking to the tail keeps the arrays in the order they were drawn; Kept and Compare rely on
    // that order.
    RAID_LIST **pp = &pSpace->pRaidList;
    while (*pp) {
        pp = &(*pp)->pNext;
    }
    *pp = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
    (*pp)->pInfo = pRaid;
}

SPACE_INFO *MakeSpace(FuzzedDataProvider &fdp)
{
    static const int kTypes[] = {SPACE_TYPE_VOLUME, SPACE_TYPE_ISCSI, SPACE_TYPE_POOL, SPACE_TYPE_SSD_CACHE,
                                 SPACE_TYPE_UNUSED};
    SPACE_INFO *pSpace = QORVSpaceInfoAlloc();
    // The type is never 0, although the reader check in the other target accepts 0.
    pSpace->nType = kTypes[fdp.ConsumeIntegralInRange<size_t>(0, 4)];
    Copy(pSpace->szPath, sizeof(pSpace->szPath), Name(fdp, 127));
    switch (pSpace->nType) {
    case SPACE_TYPE_VOLUME:
        // Each type gets its own reference form; for caches Compare expects the reader to drop the
        // 11-character "@ssd_cache:" prefix.
        Copy(pSpace->szReference, sizeof(pSpace->szReference), "/volume" + Name(fdp, 200));
        break;
    case SPACE_TYPE_ISCSI:
        Copy(pSpace->szReference, sizeof(pSpace->szReference), "iqn" + Name(fdp, 200));
        break;
    case SPACE_TYPE_POOL:
        Copy(pSpace->szReference, sizeof(pSpace->szReference), "@storage_pool");
        break;
    case SPACE_TYPE_SSD_CACHE:
        Copy(pSpace->szReference, sizeof(pSpace->szReference), "@ssd_cache:" + Name(fdp, 200));
        break;
    default:
        Copy(pSpace->szReference, sizeof(pSpace->szReference), "@unused");
        break;
    }
    // A space can have no arrays, or up to three.
    int cRaids = fdp.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < cRaids; ++i) {
        AddRaid(fdp, pSpace);
    }
    // Only a pool can get a group, and the bool is drawn only for pools, so other types consume no
    // byte here.
    if (pSpace->nType == SPACE_TYPE_POOL && fdp.ConsumeBool()) {
        LVM_VG_INFO *pVg = QORVLvmVgInfoAlloc();
        // Group names run from vg1 to vg99, and the path is built from the same name.
        std::string szVg = "vg" + std::to_string(fdp.ConsumeIntegralInRange(1, 99));
        Copy(pVg->szName, sizeof(pVg->szName), szVg);
        Copy(pVg->szPath, sizeof(pVg->szPath), "/dev/" + szVg);
        Copy(pVg->szUuid, sizeof(pVg->szUuid), Name(fdp, 255));
        // The count and the three sizes take any value, including negative counts and full 64-bit
        // sizes, to test that they survive the text form.
        pVg->nDesignedPvCount = fdp.ConsumeIntegral<int>();
        pVg->nStatus = fdp.ConsumeBool() ? LVM_VG_STATUS_NORMAL : LVM_VG_STATUS_CRASHED;
        pVg->ullTotalSize = fdp.ConsumeIntegral<uint64_t>();
        pVg->ullFreeSize = fdp.ConsumeIntegral<uint64_t>();
        pVg->ullPeSize = fdp.ConsumeIntegral<uint64_t>();
        int cLvs = fdp.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < cLvs; ++i) {
            LVM_LV_INFO *pLv = QORVLvmLvInfoAlloc();
            pLv->nKind = fdp.ConsumeBool() ? LVM_LV_KIND_VOLUME : LVM_LV_KIND_ISCSI;
            // Names come from the index, so they are unique within the group and never hold '/'.
            std::string szName = "lv" + std::to_string(i);
            Copy(pLv->szName, sizeof(pLv->szName), szName);
            Copy(pLv->szPath, sizeof(pLv->szPath), std::string(pVg->szPath) + "/" + szName);
            Copy(pLv->szMapperDev, sizeof(pLv->szMapperDev), "/dev/mapper/" + szVg + "-" + szName);
            // The map keeps a volume's or target's reference up to 256
            // characters, what the volume path of the map holds.
            Copy(pLv->szReference, sizeof(pLv->szReference), Name(fdp, 256));
            // Volumes and targets stay in drawing order, mixed; Compare regroups them by kind.
            QORVLvmLvInfoListAppend(&pVg->pLvList, pLv);
        }
        pSpace->pVgInfo = pVg;
    }
    // The device is copied from the path as already stored, after any truncation.
    Copy(pSpace->szDevice, sizeof(pSpace->szDevice), pSpace->szPath);
    return pSpace;
}

// A written space's arrays as the map keeps them: all under a group, the
// first one alone without.
std::vector<const RAID_INFO *> Kept(const SPACE_INFO *pSpace)
{
    // With a group every array is kept; without one the loop stops after the first. For example,
    // three arrays and no group give one.
    std::vector<const RAID_INFO *> raids;
    for (const RAID_LIST *r = pSpace->pRaidList; r; r = r->pNext) {
        raids.push_back(r->pInfo);
        if (!pSpace->pVgInfo) {
            break;
        }
    }
    return raids;
}

void Compare(const SPACE_INFO *w, const SPACE_INFO *r)
{
    std::string where = std::string("space '") + w->szPath + "'";
    Check(strcmp(w->szPath, r->szPath) == 0, "path", where);
    Check(w->nType == r->nType, "type", where);
    std::string szRef = w->szReference;
    if (w->nType == SPACE_TYPE_SSD_CACHE) {
        // substr(11) removes exactly "@ssd_cache:", the part the reader does not give back.
        szRef = szRef.substr(11);
    }
    Check(szRef == r->szReference, "reference", where + " read '" + r->szReference + "'");
    std::vector<const RAID_INFO *> raids = Kept(w);
    const RAID_LIST *pRead = r->pRaidList;
    for (const RAID_INFO *pRaid : raids) {
        // pRead is tested before it is dereferenced, so a read chain with too few arrays aborts
        // with a message instead of crashing.
        Check(pRead && strcmp(pRaid->szPath, pRead->pInfo->szPath) == 0, "array path", where);
        Check(strcmp(pRaid->szUuid, pRead->pInfo->szUuid) == 0, "array uuid", where);
        Check(pRaid->nLevel == pRead->pInfo->nLevel, "array level", where);
        pRead = pRead->pNext;
    }
    Check(!pRead, "extra arrays", where);
    // The group must be present in both spaces or in neither.
    Check(!w->pVgInfo == !r->pVgInfo, "group", where);
    if (!w->pVgInfo) {
        return;
    }
    const LVM_VG_INFO *wv = w->pVgInfo;
    const LVM_VG_INFO *rv = r->pVgInfo;
    Check(strcmp(wv->szPath, rv->szPath) == 0 && strcmp(wv->szName, rv->szName) == 0, "group path", where);
    Check(strcmp(wv->szUuid, rv->szUuid) == 0, "group uuid", where);
    Check(wv->nDesignedPvCount == rv->nDesignedPvCount && wv->nStatus == rv->nStatus, "group counts", where);
    Check(wv->ullTotalSize == rv->ullTotalSize && wv->ullFreeSize == rv->ullFreeSize && wv->ullPeSize == rv->ullPeSize,
          "group sizes", where);
    // Volumes are read before targets.
    const LVM_LV_INFO *pLvRead = rv->pLvList;
    // Two passes over the written list: volumes first, then targets, each in written order. For
    // example, written target lv0 then volume lv1 must read back as lv1, then lv0.
    for (int nKind : {LVM_LV_KIND_VOLUME, LVM_LV_KIND_ISCSI}) {
        for (const LVM_LV_INFO *pLv = wv->pLvList; pLv; pLv = pLv->pNext) {
            if (pLv->nKind != nKind) {
                continue;
            }
            Check(pLvRead != nullptr, "missing volume", where);
            Check(pLvRead->nKind == nKind && strcmp(pLv->szName, pLvRead->szName) == 0 &&
                      strcmp(pLv->szPath, pLvRead->szPath) == 0 && strcmp(pLv->szMapperDev, pLvRead->szMapperDev) == 0,
                  "volume", where);
            Check(strcmp(pLv->szReference, pLvRead->szReference) == 0, "volume reference", where);
            pLvRead = pLvRead->pNext;
        }
    }
    Check(!pLvRead, "extra volumes", where);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    xmlSetGenericErrorFunc(nullptr, Quiet);
    FuzzedDataProvider fdp(data, size);
    SPACE_INFO *pChain = nullptr;
    // Zero spaces is allowed; an empty chain is still written and must read back as 0.
    int cSpaces = fdp.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < cSpaces; ++i) {
        QORVSpaceInfoPush(&pChain, MakeSpace(fdp));
    }
    // The map goes to SPACE_MAP_FILE, which is parsed below; if writing fails the input is skipped
    // after freeing the chain.
    if (QORVSpaceMapFileWrite(pChain, nullptr) != 0) {
        QORVSpaceInfoFree(pChain);
        return 0;
    }
    SPACE_INFO *pRead = nullptr;
    int cRead = QORVSpaceMapFileParse(SPACE_MAP_FILE, &pRead);
    // Equal counts guarantee that the parallel walk below never steps r past the end of the read
    // chain.
    Check(cRead == cSpaces, "space count");
    const SPACE_INFO *r = pRead;
    // The read chain must list the spaces in the same order as the written chain, since both are
    // walked side by side.
    for (const SPACE_INFO *w = pChain; w; w = w->pNext, r = r->pNext) {
        Compare(w, r);
    }
    QORVSpaceInfoFree(pRead);
    QORVSpaceInfoFree(pChain);
    return 0;
}
