// Verifying a 64 MiB folder (eight 8 MiB images) against its manifest with
// QORVChecksumVerify, side by side with the least in-process code doing the
// same work: for each file of the manifest an lstat, a read of the whole
// file in 256 KiB blocks through a CRC (zlib's crc32, the system's CRC
// library) and the four bytes of its spot check, each held against what was
// recorded when the folder was laid out. The rounds alternate; our side
// must verify the folder, the reference must find every CRC, size and spot
// check it recorded. Goal: at most 1.2 times the reference.
//
// A second line compares with the system's cksum over the same files in one
// run, the tool the manifest's CRCs come from.
//
// Writes "/tmp/cksum.tmp" as the verification does, so it only runs inside
// the sandbox.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_setup.h"
#include "checksum.h"

namespace
{

const std::string kFolder = "/tmp/bench-boot";
constexpr size_t kFiles = 8;
constexpr size_t kFileSize = 8 << 20;

// What the reference must find again in each file.
struct Recorded {
    std::string path;
    uLong ulCrc;
    unsigned sampleSum;
};
std::vector<Recorded> gFiles;

std::vector<std::string> CksumArgs()
{
    std::vector<std::string> args = {"cksum"};
    for (const Recorded &r : gFiles) {
        args.push_back(r.path);
    }
    return args;
}

// The least code that reads a file through a CRC: one buffer, plain reads.
bool FileCrc(const std::string &path, uLong &ulCrc, size_t &cbSize)
{
    static std::unique_ptr<unsigned char[]> buf(new unsigned char[256 * 1024]);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ulCrc = crc32(0L, Z_NULL, 0);
    cbSize = 0;
    ssize_t cb;
    while ((cb = read(fd, buf.get(), 256 * 1024)) > 0) {
        ulCrc = crc32(ulCrc, buf.get(), static_cast<uInt>(cb));
        cbSize += static_cast<size_t>(cb);
    }
    close(fd);
    return cb == 0;
}

// The spot check at offset 0: the first four bytes of the file, added.
bool SampleSum(const std::string &path, unsigned &sum)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    unsigned char ab[4] = {0};
    bool ok = fd >= 0 && pread(fd, ab, sizeof(ab), 0) == static_cast<ssize_t>(sizeof(ab));
    if (fd >= 0) {
        close(fd);
    }
    sum = ab[0] + ab[1] + ab[2] + ab[3];
    return ok;
}

// The folder and its manifest, the CRCs from the system's cksum.
void LayOutFolder()
{
    mkdir(kFolder.c_str(), 0755);
    std::mt19937_64 gen(42);
    for (size_t n = 0; n < kFiles; ++n) {
        std::string data(kFileSize, '\0');
        for (size_t i = 0; i < data.size(); i += 8) {
            uint64_t v = gen();
            data.replace(i, 8, reinterpret_cast<const char *>(&v), 8);
        }
        std::string path = kFolder + "/image" + std::to_string(n);
        WriteFile(path.c_str(), data, 0644);
        gFiles.push_back({path, 0, 0});
    }
    if (Spawn(CksumArgs(), "/tmp/bench-cksum.out") != 0) {
        Fail("cksum");
    }
    FILE *fp = fopen("/tmp/bench-cksum.out", "re");
    char szCrc[32], szSize[32], szPath[256];
    std::string manifest;
    for (Recorded &r : gFiles) {
        size_t cbSize = 0;
        if (!fp || fscanf(fp, "%31s %31s %255s", szCrc, szSize, szPath) != 3 || r.path != szPath ||
            !SampleSum(r.path, r.sampleSum) || !FileCrc(r.path, r.ulCrc, cbSize)) {
            Fail("the manifest");
        }
        std::string name = r.path.substr(kFolder.size() + 1);
        manifest +=
            std::string(szCrc) + " " + szSize + " " + name + " " + szSize + " " + std::to_string(r.sampleSum) + "\n";
    }
    if (fp) {
        fclose(fp);
    }
    WriteFile((kFolder + "/checksum.qorv").c_str(), manifest, 0644);
}

bool ReferenceVerify()
{
    for (const Recorded &r : gFiles) {
        struct stat st;
        uLong ulCrc = 0;
        size_t cbSize = 0;
        unsigned sum = 0;
        if (lstat(r.path.c_str(), &st) != 0 || !FileCrc(r.path, ulCrc, cbSize) || !SampleSum(r.path, sum) ||
            ulCrc != r.ulCrc || cbSize != static_cast<size_t>(st.st_size) || cbSize != kFileSize ||
            sum != r.sampleSum) {
            return false;
        }
    }
    return true;
}

void BM_QORVChecksumVerify(benchmark::State &state)
{
    for (auto _ : state) {
        if (QORVChecksumVerify(kFolder.c_str()) != 0) {
            state.SkipWithError("the folder does not verify");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileSize));
}

void BM_ReferenceCrc(benchmark::State &state)
{
    for (auto _ : state) {
        if (!ReferenceVerify()) {
            state.SkipWithError("the reference found another CRC, size or spot check");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileSize));
}

void BM_SystemCksum(benchmark::State &state)
{
    for (auto _ : state) {
        if (Spawn(CksumArgs(), "/dev/null") != 0) {
            state.SkipWithError("cksum failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileSize));
}

// Many short repetitions compared by their medians: a round takes tens of
// milliseconds on a machine that may be busy with other work.
BENCHMARK(BM_QORVChecksumVerify)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReferenceCrc)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SystemCksum)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOutFolder();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_QORVChecksumVerify", "BM_ReferenceCrc")) {
            printf("ratio QORVChecksumVerify / lstat + read + crc32 + spot check over 64 MiB (medians): %.2f (goal: "
                   "at most 1.20)\n",
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_QORVChecksumVerify", "BM_SystemCksum")) {
            printf("against the tool: QORVChecksumVerify / cksum of the same files (medians): %.2f\n", ratio);
        }
    });
}
