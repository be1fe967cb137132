// Writing a 64 MiB image into an emulated MTD partition and reading it
// back (UPDTCopyFile in 16384-byte chunks, then UPDTVerifyFile in 8192-byte
// chunks, with the progress file kept up to date), side by side with the
// least in-process code doing the same work: the image read and written to
// the partition chunk by chunk, then read back and compared chunk by chunk,
// through the same platform layer (so both sides pay alike for the stand-in
// flash, which only clears bits). The partition is erased before each round
// of both, outside the timing; it is a stand-in file on a tmpfs, where a
// write is durable as soon as it returns, as on a flash chip. The rounds
// alternate, and each checks its result (the read-back compares every
// byte). Goal: at most 1.2 times the reference.
//
// A second line compares with dd and cmp over the same image and
// partition, which write and read the stand-in as a plain file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_main.h"
#include "flash_patch.h"
#include "mtd.h"
#include "platform.h"

extern char **environ;

namespace
{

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

bool ReadFull(int fd, bool fDevice, unsigned char *p, size_t cb)
{
    size_t done = 0;
    while (done < cb) {
        ssize_t got = fDevice ? PLATRead(fd, p + done, cb - done) : read(fd, p + done, cb - done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// The reference: every chunk of the image written to the partition, then
// every chunk read back and compared; nothing else.
bool ReferenceCopyAndVerify()
{
    static std::unique_ptr<unsigned char[]> file(new unsigned char[UPDT_WRITE_CHUNK]);
    static std::unique_ptr<unsigned char[]> dev(new unsigned char[UPDT_VERIFY_CHUNK]);
    int fdImage = open(kImage, O_RDONLY | O_CLOEXEC);
    int fdDev = open(kDevice, O_WRONLY | O_CLOEXEC);
    bool ok = fdImage >= 0 && fdDev >= 0;
    for (uint64_t done = 0; ok && done < kSize; done += UPDT_WRITE_CHUNK) {
        ok = ReadFull(fdImage, false, file.get(), UPDT_WRITE_CHUNK) &&
             PLATWrite(fdDev, file.get(), UPDT_WRITE_CHUNK) == UPDT_WRITE_CHUNK;
    }
    ok = (fdDev < 0 || close(fdDev) == 0) && ok;
    if (fdImage >= 0) {
        close(fdImage);
    }
    fdImage = open(kImage, O_RDONLY | O_CLOEXEC);
    fdDev = open(kDevice, O_RDONLY | O_CLOEXEC);
    ok = ok && fdImage >= 0 && fdDev >= 0;
    for (uint64_t done = 0; ok && done < kSize; done += UPDT_VERIFY_CHUNK) {
        ok = ReadFull(fdImage, false, file.get(), UPDT_VERIFY_CHUNK) &&
             ReadFull(fdDev, true, dev.get(), UPDT_VERIFY_CHUNK) &&
             memcmp(file.get(), dev.get(), UPDT_VERIFY_CHUNK) == 0;
    }
    if (fdDev >= 0) {
        close(fdDev);
    }
    if (fdImage >= 0) {
        close(fdImage);
    }
    return ok;
}

void BM_ReferenceCopyAndVerify(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Erase(state);
        state.ResumeTiming();
        if (!ReferenceCopyAndVerify()) {
            state.SkipWithError("the reference did not write and read back the image");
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
// Short rounds: many of them, so that their median does not fall in one
// slow spell of the machine.
BENCHMARK(BM_UPDTCopyAndVerify)->Apply(MillisecondRounds<31>);
BENCHMARK(BM_ReferenceCopyAndVerify)->Apply(MillisecondRounds<31>);
BENCHMARK(BM_DdAndCmp)->Apply(MillisecondRounds<15>);

} // namespace

int main(int argc, char **argv)
{
    // The partition and the emulation's state lie at their real paths.
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOut();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_UPDTCopyAndVerify", "BM_ReferenceCopyAndVerify")) {
            printf("ratio UPDTCopyFile+UPDTVerifyFile / in-process write+read-back over 64 MiB of MTD (medians): %.2f "
                   "(goal: at most 1.20)\n",
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_UPDTCopyAndVerify", "BM_DdAndCmp")) {
            printf("against the tools: UPDTCopyFile+UPDTVerifyFile / dd+cmp (medians): %.2f\n", ratio);
        }
    });
}
