// Copying a tree of 2,000 files (1 GiB, each with its named-attribute
// stream in "@eaDir") between two ext4 volumes with the folder copy, side
// by side with "cp -a" of the same tree onto the same volume. The copy is
// removed before each round, outside the timing; the rounds alternate.
// Neither side syncs. Goal: at most 1.2 times cp -a.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench_main.h"
#include "bench_setup.h"
#include "qorv_copy.h"

namespace
{

const char *const kSrc = "/volume1/share/tree";
const char *const kOurs = "/volume2/share/ours";
const char *const kCp = "/volume2/share/cp";
constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr size_t kFileSize = 512 * 1024 + 1000;

void MountExt4(const std::string &image, const char *szMount)
{
    mkdir("/tmp/images", 0755);
    if (Spawn({"truncate", "-s", "1600M", image}) != 0 || Spawn({"mkfs.ext4", "-q", "-F", image}) != 0) {
        Fail(image.c_str());
    }
    mkdir(szMount, 0755);
    if (Spawn({"mount", "-o", "loop", image, szMount}) != 0) {
        Fail(szMount);
    }
}

void LayOut()
{
    MountExt4("/tmp/images/v1.img", "/volume1");
    MountExt4("/tmp/images/v2.img", "/volume2");
    mkdir("/volume1/share", 0777);
    mkdir(kSrc, 0755);
    mkdir("/volume2/share", 0777);
    std::mt19937_64 gen(7);
    std::string data(kFileSize, '\0');
    for (int d = 0; d < kFolders; ++d) {
        std::string folder = std::string(kSrc) + "/folder" + std::to_string(d);
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/@eaDir").c_str(), 0777);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            for (size_t i = 0; i < data.size(); i += 8) {
                uint64_t v = gen();
                memcpy(&data[i], &v, std::min<size_t>(8, data.size() - i));
            }
            std::string name = "file" + std::to_string(f) + ".dat";
            WriteFile((folder + "/" + name).c_str(), data, 0644);
            WriteFile((folder + "/@eaDir/" + name + "@QorvEAStream").c_str(), std::string(300, 'a'), 0644);
        }
    }
    Spawn({"sync"});
}

void Clean(const char *szPath)
{
    if (Spawn({"rm", "-rf", szPath}) != 0) {
        Fail(szPath);
    }
}

void BM_QORVCopyFileCopyDirectory(benchmark::State &state)
{
    QORVCOPYOPTION opt = {};
    opt.iOverwrite = 1;
    opt.blKeepOwner = 1;
    opt.blNoMediaIndex = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Clean(kOurs);
        state.ResumeTiming();
        if (QORVCopyFileCopyDirectory(kSrc, kOurs, &opt) != 0) {
            state.SkipWithError("the folder copy failed");
            break;
        }
    }
    state.PauseTiming();
    struct stat st;
    std::string probe = std::string(kOurs) + "/folder19/@eaDir/file99.dat@QorvEAStream";
    if (stat(probe.c_str(), &st) != 0 || st.st_size != 300) {
        state.SkipWithError("the copy lacks its streams");
    }
    state.ResumeTiming();
}

void BM_CpArchive(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Clean(kCp);
        state.ResumeTiming();
        if (Spawn({"cp", "-a", kSrc, kCp}) != 0) {
            state.SkipWithError("cp -a failed");
            break;
        }
    }
    state.PauseTiming();
    struct stat st;
    std::string probe = std::string(kCp) + "/folder19/@eaDir/file99.dat@QorvEAStream";
    if (stat(probe.c_str(), &st) != 0 || st.st_size != 300) {
        state.SkipWithError("cp -a lacks the streams");
    }
    state.ResumeTiming();
}

BENCHMARK(BM_QORVCopyFileCopyDirectory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CpArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 1;
    }
    LayOut();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_QORVCopyFileCopyDirectory", "BM_CpArchive")) {
            printf("ratio folder copy / cp -a over 2,000 files, 1 GiB (medians): %.2f (goal: at most 1.20)\n", ratio);
        }
    });
}
