// Staging a 256 MiB system payload (UPDTPlacePayload decompressing
// "hda1.tgz" into "QorvUpgrade.tar" on a tmpfs volume, with its progress
// reports), side by side with "xz -dc" of the same payload into a file of
// the same volume. Each round runs both, back to back, each after removing
// its output outside the timing; after the rounds the staged tar must be
// what xz made. Goal: at most 1.1 times xz alone, the median of the rounds'
// ratios; the step must notice the end of xz at once, not at its next
// one-second poll.
#include <benchmark/benchmark.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "bench_main.h"
#include "bench_setup.h"
#include "payload.h"
#include "updater.h"

namespace
{

const char *const kVolume = "/volume1";
const char *const kPatch = "/volume1/upd@te";
const char *const kPayload = "/volume1/upd@te/hda1.tgz";
const char *const kTar = "/volume1/QorvUpgrade.tar";
const char *const kXzOut = "/volume1/xz.out";
constexpr size_t kSize = 256ULL << 20;

// A payload that compresses about as a system image does: stretches of
// text-like records between stretches of random bytes.
void LayOut()
{
    mkdir(kVolume, 0755);
    if (mount("tmpfs", kVolume, "tmpfs", 0, "size=2g") != 0) {
        Fail("mount tmpfs at /volume1");
    }
    mkdir(kPatch, 0755);
    std::mt19937_64 gen(11);
    std::string data;
    data.reserve(kSize);
    while (data.size() < kSize) {
        if (gen() % 3 == 0) {
            for (int i = 0; i < 512; ++i) {
                uint64_t v = gen();
                data.append(reinterpret_cast<const char *>(&v), 8);
            }
        } else {
            for (int i = 0; i < 64; ++i) {
                data += "lib/modules/" + std::to_string(gen() % 5000) +
                        ".ko mode=0644 uid=0 size=" + std::to_string(gen() % 100000) + "\n";
            }
        }
    }
    data.resize(kSize);
    std::string raw = std::string(kVolume) + "/payload.raw";
    FILE *fp = fopen(raw.c_str(), "we");
    if (!fp || fwrite(data.data(), 1, data.size(), fp) != data.size() || fclose(fp) != 0) {
        Fail(raw.c_str());
    }
    if (Spawn({"xz", "-T0", "-3", "-c", raw.c_str()}, kPayload) != 0) {
        Fail("xz of the payload");
    }
    unlink(raw.c_str());
    snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", kPatch);
    snprintf(gszVolumePath, sizeof(gszVolumePath), "%s", kVolume);
}

// Each round decompresses the payload once with the step and once with xz
// alone, back to back.
void BM_PayloadStaging(benchmark::State &state)
{
    PatchVersionInfo info = {};
    info.extractsize = kSize / 1024;
    PairedRound(state, {{"ours", [] { unlink(kTar); }, [&] { return UPDTPlacePayload(&info, 1) == 0; }, nullptr},
                        {"xz", [] { unlink(kXzOut); },
                         [] {
                             return Spawn({"xz", "-dc", kPayload}, kXzOut) == 0;
                         },
                         nullptr}});
    struct stat st;
    if (stat(kTar, &st) != 0 || st.st_size != static_cast<off_t>(kSize) || Spawn({"cmp", "-s", kTar, kXzOut}) != 0) {
        state.SkipWithError("the staged payload is not what xz makes of it");
    }
}

// A round takes seconds, and the machine's speed may change between the
// two sides' turns by more than the goal leaves room for.
BENCHMARK(BM_PayloadStaging)->Apply(PairedRounds<11>);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 1;
    }
    LayOut();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = PairedMedian(times, "BM_PayloadStaging", "ours/xz")) {
            printf("ratio UPDTPlacePayload / xz -dc over a 256 MiB payload (median of the rounds' ratios): %.2f (goal: "
                   "at most 1.10)\n",
                   ratio);
        }
    });
}
