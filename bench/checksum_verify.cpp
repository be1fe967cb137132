// Verifying a 64 MiB folder against its manifest with QORVChecksumVerify,
// side by side with the system's cksum over the same files in one run.
// Goal: at most 1.2 times the time of cksum.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checksum.h"
#include "bench_ratio.h"

extern char **environ;

namespace {

const std::string kFolder = "/tmp/bench-boot";
constexpr size_t kFiles = 8;
constexpr size_t kFileSize = 8 << 20;

std::vector<std::string> gFiles;

int RunCksum(const std::vector<std::string> &files, const char *szOut)
{
    std::vector<char *> argv = {const_cast<char *>("cksum")};
    for (const std::string &f : files) {
        argv.push_back(const_cast<char *>(f.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, szOut, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int err = posix_spawnp(&pid, "cksum", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (err != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder and its manifest, the CRCs from the system's cksum.
void LayOutFolder()
{
    mkdir(kFolder.c_str(), 0755);
    std::mt19937_64 gen(42);
    std::string manifest;
    for (size_t n = 0; n < kFiles; ++n) {
        std::string data(kFileSize, '\0');
        for (size_t i = 0; i < data.size(); i += 8) {
            uint64_t v = gen();
            data.replace(i, 8, reinterpret_cast<const char *>(&v), 8);
        }
        std::string path = kFolder + "/image" + std::to_string(n);
        FILE *fp = fopen(path.c_str(), "we");
        if (!fp || fwrite(data.data(), 1, data.size(), fp) != data.size() || fclose(fp) != 0) {
            perror(path.c_str());
            exit(1);
        }
        gFiles.push_back(path);
    }
    if (RunCksum(gFiles, "/tmp/bench-cksum.out") != 0) {
        fprintf(stderr, "cksum failed\n");
        exit(1);
    }
    FILE *fp = fopen("/tmp/bench-cksum.out", "re");
    char szCrc[32], szSize[32], szPath[256];
    for (size_t n = 0; n < kFiles && fp && fscanf(fp, "%31s %31s %255s", szCrc, szSize, szPath) == 3; ++n) {
        std::string name = std::string(szPath).substr(kFolder.size() + 1);
        // Spot check at offset 0: the first four bytes of the file.
        FILE *img = fopen(szPath, "re");
        unsigned char ab[4] = {0};
        if (!img || fread(ab, 1, 4, img) != 4) {
            exit(1);
        }
        fclose(img);
        manifest += std::string(szCrc) + " " + szSize + " " + name + " " + szSize + " " +
                    std::to_string(ab[0] + ab[1] + ab[2] + ab[3]) + "\n";
    }
    if (fp) {
        fclose(fp);
    }
    FILE *mf = fopen((kFolder + "/checksum.qorv").c_str(), "we");
    if (!mf || fputs(manifest.c_str(), mf) < 0 || fclose(mf) != 0) {
        exit(1);
    }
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

void BM_SystemCksum(benchmark::State &state)
{
    for (auto _ : state) {
        if (RunCksum(gFiles, "/dev/null") != 0) {
            state.SkipWithError("cksum failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileSize));
}

BENCHMARK(BM_QORVChecksumVerify)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SystemCksum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    LayOutFolder();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.times["BM_QORVChecksumVerify"], theirs = reporter.times["BM_SystemCksum"];
    if (ours > 0 && theirs > 0) {
        printf("ratio QORVChecksumVerify / cksum over 64 MiB: %.2f (goal: at most 1.20)\n", ours / theirs);
    }
    benchmark::Shutdown();
    return 0;
}
