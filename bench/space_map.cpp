// Writing and reading back a space map of 1,000 spaces (pools with their
// group, volumes and targets; volumes on one array; no member lists, so no
// disk is read) with QORVSpaceMapFileWrite and QORVSpaceMapFileParse, side
// by side with the least in-process code doing the same work with libxml2:
// the map and its history copy kept as trees, each saved with xmlSaveFile
// to a temporary file that is synced and renamed into place, the (empty)
// meta file replaced alike, then the map read with xmlReadFile into the
// records a reader hands its caller (one per space, array, volume group and
// logical volume, as the parse makes them). Both sides write the same three
// files, synced, and read the same map into the same records; the rounds alternate, and after each round the
// count read back is checked on both sides. Goal: the ratio of the medians
// at most 1.5.
//
// A second line compares with "xmllint --noout" reading the map, which
// measures the start of a process more than the work.
//
// Writes under "/tmp/space" and "/etc/space", so it only runs inside the
// sandbox.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_setup.h"
#include "qorv_space.h"

namespace
{

constexpr int kSpaces = 1000;

SPACE_INFO *gChain = nullptr;
// The reference's trees: the map and its history copy as the writer wrote them.
xmlDocPtr gMapDoc = nullptr;
xmlDocPtr gHistoryDoc = nullptr;
const char *const kRefHistory = SPACE_HISTORY_DIR "/reference_history.xml";
const char *const kRefMeta = "/tmp/space/reference_meta.status";

void Copy(char *szDst, size_t cb, const std::string &text)
{
    snprintf(szDst, cb, "%s", text.c_str());
}

void AddRaid(SPACE_INFO *pSpace, int nMd)
{
    RAID_INFO *pRaid = QORVRaidInfoAlloc();
    Copy(pRaid->szPath, sizeof(pRaid->szPath), "/dev/md" + std::to_string(nMd));
    Copy(pRaid->szUuid, sizeof(pRaid->szUuid), "1a2b3c4d:5e6f7081:92a3b4c5:d6e7f8" + std::to_string(nMd % 100));
    pRaid->nLevel = RAID_LEVEL_RAID5;
    pRaid->nSbMajor = 1;
    pRaid->nSbMinor = 2;
    RAID_LIST **pp = &pSpace->pRaidList;
    while (*pp) {
        pp = &(*pp)->pNext;
    }
    *pp = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
    (*pp)->pInfo = pRaid;
}

// The newest history copy the writer left, "" when there is none.
std::string NewestHistory()
{
    std::string szNewest;
    DIR *pDir = opendir(SPACE_HISTORY_DIR);
    while (const dirent *pEntry = pDir ? readdir(pDir) : nullptr) {
        std::string name = pEntry->d_name;
        if (name.compare(0, 13, "space_history") == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".xml") == 0 && name > szNewest) {
            szNewest = name;
        }
    }
    if (pDir) {
        closedir(pDir);
    }
    return szNewest.empty() ? szNewest : std::string(SPACE_HISTORY_DIR "/") + szNewest;
}

// Half pools (two arrays, two volumes and a target each), half volumes on
// one array each.
void LayOut()
{
    for (int i = 0; i < kSpaces; ++i) {
        SPACE_INFO *pSpace = QORVSpaceInfoAlloc();
        if (i % 2 == 0) {
            std::string szVg = "/dev/vg" + std::to_string(i);
            pSpace->nType = SPACE_TYPE_POOL;
            Copy(pSpace->szPath, sizeof(pSpace->szPath), szVg);
            Copy(pSpace->szReference, sizeof(pSpace->szReference), "@storage_pool");
            LVM_VG_INFO *pVg = QORVLvmVgInfoAlloc();
            Copy(pVg->szPath, sizeof(pVg->szPath), szVg);
            Copy(pVg->szName, sizeof(pVg->szName), szVg.substr(5));
            Copy(pVg->szUuid, sizeof(pVg->szUuid), "Xk3uYg-Hd2s-0aQe-" + std::to_string(i));
            pVg->nDesignedPvCount = 2;
            pVg->nStatus = LVM_VG_STATUS_NORMAL;
            pVg->ullTotalSize = 3998614552576ULL;
            pVg->ullFreeSize = 1ULL << 30;
            pVg->ullPeSize = 4ULL << 20;
            const char *rgszLvs[][2] = {
                {"volume_1", "/volume1"}, {"volume_2", "/volume2"}, {"iscsi_0", "iqn.2000-01.com.qorv:box.target-1"}};
            for (const auto &lv : rgszLvs) {
                LVM_LV_INFO *pLv = QORVLvmLvInfoAlloc();
                pLv->nKind = lv[0][0] == 'v' ? LVM_LV_KIND_VOLUME : LVM_LV_KIND_ISCSI;
                Copy(pLv->szName, sizeof(pLv->szName), lv[0]);
                Copy(pLv->szPath, sizeof(pLv->szPath), szVg + "/" + lv[0]);
                Copy(pLv->szReference, sizeof(pLv->szReference), lv[1]);
                QORVLvmLvInfoListAppend(&pVg->pLvList, pLv);
            }
            pSpace->pVgInfo = pVg;
            AddRaid(pSpace, 2 * i + 2);
            AddRaid(pSpace, 2 * i + 3);
        } else {
            pSpace->nType = SPACE_TYPE_VOLUME;
            Copy(pSpace->szPath, sizeof(pSpace->szPath), "/dev/md" + std::to_string(2 * i + 2));
            Copy(pSpace->szReference, sizeof(pSpace->szReference), "/volume" + std::to_string(i));
            AddRaid(pSpace, 2 * i + 2);
        }
        Copy(pSpace->szDevice, sizeof(pSpace->szDevice), pSpace->szPath);
        QORVSpaceInfoPush(&gChain, pSpace);
    }
    if (QORVSpaceMapFileWrite(gChain, nullptr) != 0) {
        fprintf(stderr, "the map could not be written\n");
        exit(1);
    }
    gMapDoc = xmlReadFile(SPACE_MAP_FILE, nullptr, 0);
    std::string szHistory = NewestHistory();
    gHistoryDoc = szHistory.empty() ? nullptr : xmlReadFile(szHistory.c_str(), nullptr, 0);
    if (!gMapDoc || !gHistoryDoc) {
        fprintf(stderr, "the map or its history copy could not be read\n");
        exit(1);
    }
}

// Saves a tree as the writer replaces a file: a temporary file beside it,
// synced, renamed into place.
bool SaveSynced(xmlDocPtr doc, const std::string &path)
{
    std::string tmp = path + ".ref.tmp";
    if (xmlSaveFile(tmp.c_str(), doc) < 0) {
        return false;
    }
    int fd = open(tmp.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && fsync(fd) == 0;
    ok = fd >= 0 && close(fd) == 0 && ok;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

// Copies an attribute's text into a record's field, cut to the field.
void CopyAttr(const xmlNode *pNode, const char *szName, char *szField, size_t cbField)
{
    if (xmlChar *szValue = xmlGetProp(pNode, BAD_CAST szName)) {
        snprintf(szField, cbField, "%s", reinterpret_cast<const char *>(szValue));
        xmlFree(szValue);
    }
}

bool IsElement(const xmlNode *pNode, const char *szName)
{
    return pNode->type == XML_ELEMENT_NODE && xmlStrcmp(pNode->name, BAD_CAST szName) == 0;
}

// The records a reader hands its caller, from the elements below a space:
// one per array, volume group and logical volume, as the parse makes them.
void ReferenceRecords(const xmlNode *pNode, SPACE_INFO *pSpace, LVM_VG_INFO *&pVg, std::vector<void *> &blocks)
{
    for (const xmlNode *pChild = pNode->children; pChild; pChild = pChild->next) {
        if (IsElement(pChild, "raid")) {
            auto *pRaid = static_cast<RAID_INFO *>(calloc(1, sizeof(RAID_INFO)));
            auto *pItem = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
            CopyAttr(pChild, "path", pRaid->szPath, sizeof(pRaid->szPath));
            CopyAttr(pChild, "uuid", pRaid->szUuid, sizeof(pRaid->szUuid));
            pItem->pInfo = pRaid;
            pItem->pNext = pSpace->pRaidList;
            pSpace->pRaidList = pItem;
            blocks.push_back(pRaid);
            blocks.push_back(pItem);
        } else if (IsElement(pChild, "lvm")) {
            pVg = static_cast<LVM_VG_INFO *>(calloc(1, sizeof(LVM_VG_INFO)));
            CopyAttr(pChild, "path", pVg->szPath, sizeof(pVg->szPath));
            CopyAttr(pChild, "uuid", pVg->szUuid, sizeof(pVg->szUuid));
            blocks.push_back(pVg);
        } else if (pVg && (IsElement(pChild, "volume") || IsElement(pChild, "iscsitrg"))) {
            auto *pLv = static_cast<LVM_LV_INFO *>(calloc(1, sizeof(LVM_LV_INFO)));
            CopyAttr(pChild, "path", pLv->szReference, sizeof(pLv->szReference));
            CopyAttr(pChild, "dev_path", pLv->szPath, sizeof(pLv->szPath));
            pLv->pNext = pVg->pLvList;
            pVg->pLvList = pLv;
            blocks.push_back(pLv);
        }
        ReferenceRecords(pChild, pSpace, pVg, blocks);
    }
}

// The spaces of the map as the reference reads them: into the same records
// the parse hands its caller, freed again once counted.
int ReferenceParse()
{
    xmlDocPtr doc = xmlReadFile(SPACE_MAP_FILE, nullptr, 0);
    int cSpaces = -1;
    std::vector<void *> blocks;
    if (const xmlNode *pRoot = doc ? xmlDocGetRootElement(doc) : nullptr) {
        cSpaces = 0;
        for (const xmlNode *pNode = pRoot->children; pNode; pNode = pNode->next) {
            if (!IsElement(pNode, "space")) {
                continue;
            }
            auto *pSpace = static_cast<SPACE_INFO *>(calloc(1, sizeof(SPACE_INFO)));
            blocks.push_back(pSpace);
            CopyAttr(pNode, "path", pSpace->szPath, sizeof(pSpace->szPath));
            CopyAttr(pNode, "reference", pSpace->szReference, sizeof(pSpace->szReference));
            LVM_VG_INFO *pVg = nullptr;
            ReferenceRecords(pNode, pSpace, pVg, blocks);
            pSpace->pVgInfo = pVg;
            ++cSpaces;
        }
    }
    xmlFreeDoc(doc);
    xmlCleanupParser();
    for (void *p : blocks) {
        free(p);
    }
    return cSpaces;
}

void BM_QORVSpaceMapWriteParse(benchmark::State &state)
{
    for (auto _ : state) {
        if (QORVSpaceMapFileWrite(gChain, nullptr) != 0) {
            state.SkipWithError("the map could not be written");
            break;
        }
        SPACE_INFO *pRead = nullptr;
        int cRead = QORVSpaceMapFileParse(SPACE_MAP_FILE, &pRead);
        QORVSpaceInfoFree(pRead);
        if (cRead != kSpaces) {
            state.SkipWithError("the map did not read back whole");
            break;
        }
    }
}

void BM_ReferenceSaveParse(benchmark::State &state)
{
    for (auto _ : state) {
        if (!SaveSynced(gMapDoc, SPACE_MAP_FILE) || !SaveSynced(gHistoryDoc, kRefHistory)) {
            state.SkipWithError("the reference could not save the map");
            break;
        }
        ReplaceFileSynced(kRefMeta, "");
        if (ReferenceParse() != kSpaces) {
            state.SkipWithError("the map did not read back whole");
            break;
        }
    }
}

void BM_XmllintNoout(benchmark::State &state)
{
    for (auto _ : state) {
        if (Spawn({"xmllint", "--noout", SPACE_MAP_FILE}) != 0) {
            state.SkipWithError("xmllint refused the map");
            break;
        }
    }
}

BENCHMARK(BM_QORVSpaceMapWriteParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReferenceSaveParse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_XmllintNoout)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOut();
    int rc = RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_QORVSpaceMapWriteParse", "BM_ReferenceSaveParse")) {
            printf("ratio QORVSpaceMapFileWrite + Parse / xmlSaveFile + fsync + xmlReadFile of a 1,000-space map "
                   "(medians): %.2f (goal: at most 1.5)\n",
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_QORVSpaceMapWriteParse", "BM_XmllintNoout")) {
            printf("against the tool: QORVSpaceMapFileWrite + Parse / xmllint --noout (medians): %.2f\n", ratio);
        }
    });
    QORVSpaceInfoFree(gChain);
    xmlFreeDoc(gMapDoc);
    xmlFreeDoc(gHistoryDoc);
    return rc;
}
