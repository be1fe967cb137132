// The recycle-bin upgrade of 1,000 shares (QORVShareRecycleBinUpgrade:
// every share's recycle bin switched on in one pass, the configuration
// written once) against one QORVShareSet of one share on the same share
// configuration, the work the upgrade once did per share. Rounds
// alternate; both results are checked. Goal: at most 5 times one share set.
// The unit is laid out by the test fixture (a real tmpfs volume on an
// array of the space map): sandbox only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_main.h"
#include "bench_setup.h"
#include "fixture.h"
#include "fixture_share.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_share.h"
#include "qorv_shareset.h"

namespace
{

constexpr int kShares = 1000;

std::string Conf()
{
    std::string conf = fixture::SmbGlobal();
    char section[512];
    for (int i = 0; i < kShares; ++i) {
        snprintf(section, sizeof(section),
                 "[share%04d]\n\tcomment=\"Share number %d\"\n\tpath=/volume1/share%04d\n\tguest ok=yes\n"
                 "\twriteable=yes\n\tbrowseable=yes\n\tread list=admin\n\twrite list=admin\n",
                 i, i, i);
        conf += section;
    }
    return conf;
}

void BM_RecycleBinUpgrade(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile("/etc/qorvinfo.conf", "codepage=\"enu\"\ncifs_recycle_bin_enabled=\"yes\"\n", 0644);
        state.ResumeTiming();
        if (QORVShareRecycleBinUpgrade() != 0) {
            state.SkipWithError("QORVShareRecycleBinUpgrade failed");
            break;
        }
    }
    PQORVSHARE pBack = nullptr;
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "cifs_recycle_bin_enabled", "yes", 0) == 1 ||
        QORVShareGet("share0000", &pBack) != 0 || !(pBack->status & QORV_SHARE_STATUS_RECYCLE) ||
        QORVShareGet("share0999", &pBack) != 0 || !(pBack->status & QORV_SHARE_STATUS_RECYCLE)) {
        state.SkipWithError("the upgrade did not reach every share");
    }
    QORVShareFree(pBack);
}

void BM_ShareSet(benchmark::State &state)
{
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet("share0500", &pShare) != 0) {
        Fail("share0500");
    }
    uint32_t want = 0;
    for (auto _ : state) {
        pShare->status ^= QORV_SHARE_STATUS_HIDE_UNREADABLE;
        want = pShare->status & QORV_SHARE_STATUS_HIDE_UNREADABLE;
        if (QORVShareSet("share0500", pShare, nullptr) != 0) {
            state.SkipWithError("QORVShareSet failed");
            break;
        }
    }
    PQORVSHARE pBack = nullptr;
    if (QORVShareGet("share0500", &pBack) != 0 || (pBack->status & QORV_SHARE_STATUS_HIDE_UNREADABLE) != want) {
        state.SkipWithError("the share set did not store its change");
    }
    QORVShareFree(pBack);
    QORVShareFree(pShare);
}

BENCHMARK(BM_RecycleBinUpgrade)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_ShareSet)->Apply(MillisecondRounds<9>);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    fixture::LayOutShareVolumes(Conf(), {{"/volume1", 64}});
    fixture::RemoveShareDb();
    // The first lookup builds the database, as on a running unit.
    PQORVSHARE p = nullptr;
    if (QORVShareGet("share0000", &p) != 0) {
        Fail("the share database");
    }
    QORVShareFree(p);
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_RecycleBinUpgrade", "BM_ShareSet")) {
            printf("ratio BM_RecycleBinUpgrade / BM_ShareSet, %d shares (medians): %.2f (goal: at most 5)\n", kShares,
                   ratio);
        }
    });
}
