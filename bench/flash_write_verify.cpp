// Writing a 64 MiB image into an emulated MTD partition and reading it
// back (UPDTCopyFile in 16384-byte chunks, then UPDTVerifyFile in 8192-byte
// chunks, with the progress file kept up to date), side by side with dd
// and cmp over the same image and partition. The partition is erased
// before each round of both, outside the timing; the rounds of the two
// alternate, and each checks its result (the read-back compares every byte,
// as cmp does). Goal: at most 1.2 times the time of dd plus cmp.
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

#include "flash_patch.h"
#include "mtd.h"
#include "bench_main.h"

extern char **environ;

namespace {

const char *const kImage = "/tmp/bench-flash/zImage";
const char *const kDevice = "/dev/mtd1";
constexpr uint64_t kSize = 64ULL << 20;
constexpr unsigned kEraseSize = 64 * 1024;
constexpr uint32_t kFlashBase = 0xF8000000;

void WriteWhole(const std::string &path, const std::string &data)
{
    std::string dir = path.substr(0, path.rfind('/'));
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = dir.find('/', pos + 1);
        mkdir(dir.substr(0, pos).c_str(), 0700);
    }
    FILE *fp = fopen(path.c_str(), "we");
    if (!fp || fwrite(data.data(), 1, data.size(), fp) != data.size() || fclose(fp) != 0) {
        perror(path.c_str());
        exit(1);
    }
}

// The partition as the flash chip's only window, erased, and its image.
void LayOut()
{
    std::mt19937_64 gen(7);
    std::string data(kSize, '\0');
    for (size_t i = 0; i < data.size(); i += 8) {
        uint64_t v = gen();
        data.replace(i, 8, reinterpret_cast<const char *>(&v), 8);
    }
    WriteWhole(kImage, data);
    WriteWhole(kDevice, std::string(kSize, '\xFF'));
    WriteWhole(std::string(PLAT_EMU_ROOT) + kDevice + "/erasesize", std::to_string(kEraseSize) + "\n");
    WriteWhole(std::string(PLAT_EMU_ROOT) + "/flash/layout", "base " + std::to_string(kFlashBase) + "\nsize " +
                                                                 std::to_string(kSize) + "\n" + kDevice + " " +
                                                                 std::to_string(kFlashBase) + "\n");
}

int Spawn(const std::vector<const char *> &args)
{
    std::vector<char *> argv;
    for (const char *a : args) {
        argv.push_back(const_cast<char *>(a));
    }
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Erase(benchmark::State &state)
{
    if (QORVMTDErasePartition(kDevice) != 0) {
        state.SkipWithError("the partition cannot be erased");
    }
}

void BM_UPDTCopyAndVerify(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Erase(state);
        gullProgressDone = 0;
        gullProgressTotal = 2 * kSize;
        state.ResumeTiming();
        if (UPDTCopyFile(kImage, kDevice, kSize, UPDT_WRITE_CHUNK) != 0 ||
            UPDTVerifyFile(kImage, kDevice, kSize, UPDT_VERIFY_CHUNK) != 0) {
            state.SkipWithError("the image was not written and read back");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_DdAndCmp(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Erase(state);
        state.ResumeTiming();
        std::string szIf = std::string("if=") + kImage, szOf = std::string("of=") + kDevice;
        if (Spawn({"dd", szIf.c_str(), szOf.c_str(), "bs=16384", "conv=notrunc", "status=none"}) != 0 ||
            Spawn({"cmp", kImage, kDevice}) != 0) {
            state.SkipWithError("dd or cmp failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// One round per repetition, compared by their medians: the machine may be
// busy with other work, and one round takes a good part of a second.
BENCHMARK(BM_UPDTCopyAndVerify)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DdAndCmp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char **argv)
{
    LayOut();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_UPDTCopyAndVerify", "BM_DdAndCmp")) {
            printf("ratio UPDTCopyFile+UPDTVerifyFile / dd+cmp over 64 MiB of MTD (medians): %.2f (goal: at most "
                   "1.20)\n",
                   ratio);
        }
    });
}
