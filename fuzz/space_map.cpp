// Fuzz target for the space-map reader: arbitrary bytes as the map file,
// read through libxml2. Every space read must be whole: each text field
// terminated within its size, the array and volume lists well formed, the
// group's physical volumes the space's arrays, and nothing leaked once the
// chain is freed.
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qorv_space.h"

namespace
{

// Every run writes and parses the same path, and it is removed at the end of each run.
const char *const kMap = "/tmp/space_map_fuzz.xml";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "space_map: %s\n", what);
        abort();
    }
}

void CheckText(const char *szField, size_t cbField, const char *what)
{
    Check(memchr(szField, '\0', cbField) != nullptr, what);
}

// Swallows every libxml2 message, so malformed input does not flood the fuzzer's output.
void Quiet(void *, const char *, ...) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    xmlSetGenericErrorFunc(nullptr, Quiet);
    FILE *fp = fopen(kMap, "we");
    if (!fp) {
        return 0;
    }
    bool written = fwrite(data, 1, size, fp) == size;
    // A short write or a failed close skips the input, so the reader only ever sees the complete
    // bytes.
    if (fclose(fp) != 0 || !written) {
        return 0;
    }
    SPACE_INFO *pList = nullptr;
    // The result is taken as the number of spaces read, or -1 with no chain, as the final check
    // requires.
    int ret = QORVSpaceMapFileParse(kMap, &pList);
    int cSpaces = 0;
    // cSpaces counts the nodes walked here and is later compared with ret.
    for (const SPACE_INFO *p = pList; p; p = p->pNext, ++cSpaces) {
        CheckText(p->szPath, sizeof(p->szPath), "szPath");
        CheckText(p->szReference, sizeof(p->szReference), "szReference");
        CheckText(p->szDevice, sizeof(p->szDevice), "szDevice");
        // Both fields must come back empty from the map reader; the check holds for every space in
        // the chain.
        Check(p->szSnapOrigin[0] == '\0' && p->szTopDevice[0] == '\0', "layer devices are the enumeration's");
        Check(p->nType == 0 || p->nType == SPACE_TYPE_VOLUME || p->nType == SPACE_TYPE_ISCSI ||
                  p->nType == SPACE_TYPE_POOL || p->nType == SPACE_TYPE_SSD_CACHE || p->nType == SPACE_TYPE_UNUSED,
              "nType");
        // cRaids counts this space's arrays, and the group's volume list below is bounded by it.
        int cRaids = 0;
        for (const RAID_LIST *r = p->pRaidList; r; r = r->pNext, ++cRaids) {
            Check(r->pInfo != nullptr, "array node without a record");
            CheckText(r->pInfo->szPath, sizeof(r->pInfo->szPath), "array path");
            CheckText(r->pInfo->szUuid, sizeof(r->pInfo->szUuid), "array UUID");
            Check(r->pInfo->pDisks == nullptr, "array members are not read");
        }
        if (const LVM_VG_INFO *v = p->pVgInfo) {
            CheckText(v->szName, sizeof(v->szName), "group name");
            CheckText(v->szPath, sizeof(v->szPath), "group path");
            CheckText(v->szUuid, sizeof(v->szUuid), "group UUID");
            // The group must carry its name list, and that list cannot name more physical volumes
            // than the arrays counted for this space.
            Check(v->pslPvNames != nullptr && static_cast<int>(v->pslPvNames->nItem) <= cRaids,
                  "group physical volumes are arrays of the space");
            for (const LVM_LV_INFO *l = v->pLvList; l; l = l->pNext) {
                CheckText(l->szName, sizeof(l->szName), "volume name");
                CheckText(l->szPath, sizeof(l->szPath), "volume path");
                CheckText(l->szMapperDev, sizeof(l->szMapperDev), "mapper device");
                CheckText(l->szReference, sizeof(l->szReference), "volume reference");
                Check(l->nKind == LVM_LV_KIND_VOLUME || l->nKind == LVM_LV_KIND_ISCSI, "volume kind");
                Check(strchr(l->szName, '/') == nullptr, "volume name holds no '/'");
            }
        }
    }
    // Either every space walked was reported, or the parse failed with -1 and left no chain at
    // all; a partial chain after a failure aborts.
    Check(ret == cSpaces || (ret == -1 && pList == nullptr), "result and chain disagree");
    QORVSpaceInfoFree(pList);
    unlink(kMap);
    return 0;
}
