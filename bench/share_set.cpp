// One QORVShareSet on a share configuration of 5,000 shares (a settings
// change: the record stored, the whole configuration dumped once through
// its temporary file, the right map and the Time Machine share checked)
// against Samba's "testparm -s" of the same file, which parses it and
// prints it back. Rounds alternate. Goal: at most 3 times testparm.
// Also timed: the recycle-bin upgrade of 1,000 shares (one share set per
// share). The unit is laid out by the test fixture (a real tmpfs volume on
// an array of the space map): sandbox only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_main.h"
#include "bench_setup.h"
#include "fixture.h"
#include "fixture_share.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_shareset.h"

namespace
{

constexpr int kShares = 5000;
constexpr int kUpgradeShares = 1000;
const char *const kTestparmOut = "/tmp/bench_testparm.out";

std::string Conf(int nShares)
{
    std::string conf = fixture::SmbGlobal();
    char section[512];
    for (int i = 0; i < nShares; ++i) {
        snprintf(section, sizeof(section),
                 "[share%04d]\n\tcomment=\"Share number %d\"\n\tpath=/volume1/share%04d\n\tguest ok=yes\n"
                 "\twriteable=yes\n\tbrowseable=yes\n\tread list=admin\n\twrite list=admin\n",
                 i, i, i);
        conf += section;
    }
    return conf;
}

void UseConf(int nShares)
{
    fixture::WriteSmbConf(Conf(nShares));
    fixture::RemoveShareDb();
    // The first lookup builds the database, as on a running unit.
    PQORVSHARE p = nullptr;
    if (QORVShareGet("share0000", &p) != 0) {
        Fail("the share database");
    }
    QORVShareFree(p);
}

void BM_ShareSet(benchmark::State &state)
{
    UseConf(kShares);
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet("share2500", &pShare) != 0) {
        Fail("share2500");
    }
    uint32_t want = 0;
    for (auto _ : state) {
        pShare->status ^= QORV_SHARE_STATUS_RECYCLE;
        want = pShare->status & QORV_SHARE_STATUS_RECYCLE;
        if (QORVShareSet("share2500", pShare, nullptr) != 0) {
            state.SkipWithError("QORVShareSet failed");
            break;
        }
    }
    PQORVSHARE pBack = nullptr;
    if (QORVShareGet("share2500", &pBack) != 0 || (pBack->status & QORV_SHARE_STATUS_RECYCLE) != want ||
        QORVShareGet("share4999", &pBack) != 0) {
        state.SkipWithError("the share set did not store its change");
    }
    QORVShareFree(pBack);
    QORVShareFree(pShare);
}

void BM_Testparm(benchmark::State &state)
{
    fixture::WriteSmbConf(Conf(kShares));
    for (auto _ : state) {
        if (Spawn({"testparm", "-s", QORV_SMB_CONF}, kTestparmOut, "/dev/null") != 0) {
            state.SkipWithError("testparm failed");
            break;
        }
    }
    FILE *fp = fopen(kTestparmOut, "r");
    int nSections = 0;
    char line[4096];
    while (fp && fgets(line, sizeof(line), fp)) {
        nSections += strncmp(line, "[share", 6) == 0;
    }
    if (fp) {
        fclose(fp);
    }
    if (nSections != kShares) {
        state.SkipWithError("testparm did not print every share");
    }
}

void BM_RecycleBinUpgrade(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        UseConf(kUpgradeShares);
        WriteFile("/etc/qorvinfo.conf", "codepage=\"enu\"\ncifs_recycle_bin_enabled=\"yes\"\n", 0644);
        state.ResumeTiming();
        if (QORVShareRecycleBinUpgrade() != 0) {
            state.SkipWithError("QORVShareRecycleBinUpgrade failed");
            break;
        }
    }
    PQORVSHARE pBack = nullptr;
    if (QORVShareGet("share0999", &pBack) != 0 || !(pBack->status & QORV_SHARE_STATUS_RECYCLE)) {
        state.SkipWithError("the upgrade did not reach the last share");
    }
    QORVShareFree(pBack);
}

BENCHMARK(BM_ShareSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Testparm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RecycleBinUpgrade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    fixture::LayOutShareVolumes(Conf(1), {{"/volume1", 64}});
    mkdir("/run/samba", 0755);
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_ShareSet", "BM_Testparm")) {
            printf("ratio BM_ShareSet / BM_Testparm, %d shares (medians): %.2f (goal: at most 3)\n", kShares, ratio);
        }
    });
}
