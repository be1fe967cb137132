// Writing and reading back a space map of 1,000 spaces (pools with their
// group, volumes and targets; volumes on one array; no member lists, so no
// disk is read) with QORVSpaceMapFileWrite and QORVSpaceMapFileParse, side
// by side with xmllint --noout reading the same file. Our side writes the
// map and its history copy, synced, then parses it; after each round the
// count read back is checked, and xmllint's exit code on its side. Goal:
// the ratio of the medians at most 4.
// Writes under "/tmp/space" and "/etc/space", so it only runs inside the
// sandbox.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_main.h"
#include "qorv_space.h"

extern char **environ;

namespace
{

constexpr int kSpaces = 1000;

SPACE_INFO *gChain = nullptr;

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
}

int RunXmllint()
{
    const char *argv[] = {"xmllint", "--noout", SPACE_MAP_FILE, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

void BM_XmllintNoout(benchmark::State &state)
{
    for (auto _ : state) {
        if (RunXmllint() != 0) {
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
        if (double ratio = Ratio(times, "BM_QORVSpaceMapWriteParse", "BM_XmllintNoout")) {
            printf("ratio QORVSpaceMapFileWrite + Parse / xmllint --noout of a 1,000-space map (medians): %.2f "
                   "(goal: at most 4)\n",
                   ratio);
        }
    });
    QORVSpaceInfoFree(gChain);
    return rc;
}
