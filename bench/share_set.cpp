// One QORVShareSet on a share configuration of 5,000 shares (a settings
// change: the record stored, the whole configuration dumped through its
// temporary file, synced and renamed, the right map and the Time Machine
// share checked) against the least in-process code making the same change
// to the same file: read it, change the share's section, write a temporary
// file beside it, fsync, rename (on a copy of the file in the same folder,
// so neither side's write makes the other's data stale). Rounds alternate;
// both sides sync what they wrote inside the round and both results are
// checked. Goal: at most 2 times the rewrite. A second line compares with
// Samba's "testparm -s" of the same file, which parses it and prints it.
// The unit is laid out by the test fixture (a real tmpfs volume on an
// array of the space map): sandbox only.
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
const char *const kTestparmOut = "/tmp/bench_testparm.out";
const char *const kRefConf = "/usr/qorv/etc/smb_ref.conf";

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

// The least in-process code making the share set's change to the file:
// read line by line, the share's "enable recycle bin" line switched,
// written to a temporary file beside it, synced and renamed over it. The
// new state of the line, or -1 when the section or its line is missing.
int RewriteSection(const char *szPath, const char *szSection)
{
    const std::string header = std::string("[") + szSection + "]\n";
    const char kKey[] = "\tenable recycle bin=";
    const std::string tmp = std::string(szPath) + ".ref.tmp";
    FILE *in = fopen(szPath, "re");
    FILE *out = fopen(tmp.c_str(), "we");
    if (!in || !out) {
        Fail(szPath);
    }
    char *line = nullptr;
    size_t cbLine = 0;
    ssize_t n;
    bool blIn = false;
    int state = -1;
    while ((n = getline(&line, &cbLine, in)) > 0) {
        if (line[0] == '[') {
            blIn = header.compare(0, std::string::npos, line, static_cast<size_t>(n)) == 0;
        } else if (blIn && strncmp(line, kKey, sizeof(kKey) - 1) == 0) {
            state = strcmp(line + sizeof(kKey) - 1, "yes\n") != 0;
            fprintf(out, "%s%s\n", kKey, state ? "yes" : "no");
            continue;
        }
        fwrite(line, 1, static_cast<size_t>(n), out);
    }
    free(line);
    fclose(in);
    if (fflush(out) != 0 || fsync(fileno(out)) != 0 || fclose(out) != 0 || rename(tmp.c_str(), szPath) != 0) {
        Fail(szPath);
    }
    return state;
}

void BM_SectionRewrite(benchmark::State &state)
{
    int want = -1;
    for (auto _ : state) {
        want = RewriteSection(kRefConf, "share2500");
        if (want < 0) {
            state.SkipWithError("the section was not found");
            break;
        }
    }
    std::string conf = ReadWholeFile(kRefConf);
    std::string line = std::string("[share2500]\n");
    size_t at = conf.find(line);
    size_t key = conf.find("\tenable recycle bin=", at);
    if (at == std::string::npos || key == std::string::npos ||
        conf.compare(key + 20, want ? 4 : 3, want ? "yes\n" : "no\n") != 0 ||
        conf.find("[share4999]\n") == std::string::npos) {
        state.SkipWithError("the rewrite did not store its change");
    }
}

void BM_Testparm(benchmark::State &state)
{
    for (auto _ : state) {
        if (Spawn({"testparm", "-s", kRefConf}, kTestparmOut, "/dev/null") != 0) {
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

// The pair the goal is on gets more rounds than testparm, whose start-up
// alone costs seconds on a busy machine.
BENCHMARK(BM_ShareSet)->Apply(MillisecondRounds<21>);
BENCHMARK(BM_SectionRewrite)->Apply(MillisecondRounds<21>);
BENCHMARK(BM_Testparm)->Apply(MillisecondRounds<5>);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    fixture::LayOutShareVolumes(Conf(1), {{"/volume1", 64}});
    mkdir("/run/samba", 0755);
    UseConf(kShares);
    // The reference rewrites the file as the dump wrote it.
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet("share2500", &pShare) != 0 || QORVShareSet("share2500", pShare, nullptr) != 0) {
        Fail("the first share set");
    }
    QORVShareFree(pShare);
    ReplaceFileSynced(kRefConf, ReadWholeFile(QORV_SMB_CONF));
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_ShareSet", "BM_SectionRewrite")) {
            printf("ratio BM_ShareSet / BM_SectionRewrite, %d shares (medians): %.2f (goal: at most 2)\n", kShares,
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_ShareSet", "BM_Testparm")) {
            printf("ratio BM_ShareSet / BM_Testparm, %d shares (medians): %.2f\n", kShares, ratio);
        }
    });
}
