// Staging a 256 MiB system payload (UPDTPlacePayload decompressing
// "hda1.tgz" into "QorvUpgrade.tar" on a tmpfs volume, with its progress
// reports), side by side with "xz -dc" of the same payload into a file of
// the same volume. The tar is removed before each round, outside the
// timing; the rounds of the two are interleaved. Goal: at most 1.1 times
// xz alone; the step must notice the end of xz at once, not at its next
// one-second poll.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_main.h"
#include "payload.h"
#include "updater.h"

extern char **environ;

namespace
{

const char *const kVolume = "/volume1";
const char *const kPatch = "/volume1/upd@te";
const char *const kPayload = "/volume1/upd@te/hda1.tgz";
const char *const kTar = "/volume1/QorvUpgrade.tar";
const char *const kXzOut = "/volume1/xz.out";
constexpr size_t kSize = 256ULL << 20;

void Fail(const char *what)
{
    perror(what);
    exit(1);
}

int Spawn(const std::vector<const char *> &args, const char *szStdout)
{
    std::vector<char *> argv;
    for (const char *a : args) {
        argv.push_back(const_cast<char *>(a));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (szStdout) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, szStdout, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid;
    int status = 0;
    int ret = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (ret != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

void BM_UPDTPlacePayload(benchmark::State &state)
{
    PatchVersionInfo info = {};
    info.extractsize = kSize / 1024;
    for (auto _ : state) {
        state.PauseTiming();
        unlink(kTar);
        state.ResumeTiming();
        if (UPDTPlacePayload(&info, 1) != 0) {
            state.SkipWithError("the payload was not decompressed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_XzAlone(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        unlink(kXzOut);
        state.ResumeTiming();
        if (Spawn({"xz", "-dc", kPayload}, kXzOut) != 0) {
            state.SkipWithError("xz -dc failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_UPDTPlacePayload)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_XzAlone)->Apply(MillisecondRounds<9>);

} // namespace

int main(int argc, char **argv)
{
    LayOut();
    // The two take seconds a round on a machine shared with other work,
    // which the alternating rounds spread over both alike.
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_UPDTPlacePayload", "BM_XzAlone")) {
            printf("ratio UPDTPlacePayload / xz -dc over a 256 MiB payload (medians): %.2f (goal: at most 1.10)\n",
                   ratio);
        }
    });
}
