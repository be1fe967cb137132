// Setting one key of a 500-key info file on an ext4 volume, against the
// least a safe rewrite of that file can do in-process: read it, write the
// new text to a temporary file beside it with the old file's mode and
// owner, fsync, rename. Both sides rewrite
// the same file on the same volume with the same durability, their rounds
// alternate, and each reads the file back after its rounds (the key holds
// the last value written, every other key its own). Goal: at most 1.3 times
// the reference.
//
// A second line compares with what a shell script would do: "sed -i" and
// "sync" to set the key, "grep -m1" to read it; that measures the start of
// a process more than the work.
//
// Mounts an ext4 image through a loop device, so it only runs inside the
// sandbox.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_main.h"
#include "qlib_file.h"

extern char **environ;

namespace
{

const char *const kVolume = "/volume1";
const char *const kImage = "/tmp/bench-keyvalue.ext4";
const char *const kInfo = "/volume1/qorvinfo.conf";
const char *const kKey = "setting_0250";
constexpr int kKeys = 500;

// Rounds of one repetition, and repetitions: many short ones, so the
// medians stand even on a machine busy with other work (a set is timed
// round by round: the wait for the volume's journal now and then takes
// many times the usual, and a mean of a few rounds would carry it). The
// tools take milliseconds a round and get fewer.
constexpr int kSetRounds = 1;
constexpr int kGetRounds = 100;
constexpr int kToolRounds = 5;
constexpr int kRepetitions = 301;
constexpr int kToolRepetitions = 11;

[[noreturn]] void Fail(const char *what)
{
    perror(what);
    exit(1);
}

int RunTool(const std::vector<std::string> &args, bool fQuiet = true)
{
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fQuiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid;
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Line(int i, const std::string &value)
{
    char szKey[32];
    snprintf(szKey, sizeof(szKey), "setting_%04d", i);
    return std::string(szKey) + "=\"" + value + "\"\n";
}

std::string DefaultValue(int i)
{
    return "value of setting " + std::to_string(i);
}

// The file as each side starts from it: every key with its own value.
void LayOutInfoFile()
{
    std::string text;
    for (int i = 0; i < kKeys; ++i) {
        text += Line(i, DefaultValue(i));
    }
    FILE *fp = fopen(kInfo, "we");
    if (!fp || fwrite(text.data(), 1, text.size(), fp) != text.size() || fflush(fp) != 0 || fsync(fileno(fp)) != 0 ||
        fclose(fp) != 0) {
        Fail(kInfo);
    }
}

// An ext4 volume on a loop device: fsync there costs what a disk's journal
// costs, where a tmpfs would make it free. Its blocks are 4 KiB, as on a
// volume of a real size (mkfs would give a small image 1 KiB blocks).
void LayOutVolume()
{
    int fd = open(kImage, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, 64 << 20) != 0 || close(fd) != 0) {
        Fail(kImage);
    }
    mkdir(kVolume, 0755);
    if (RunTool({"mkfs.ext4", "-q", "-F", "-b", "4096", kImage}) != 0 ||
        RunTool({"mount", "-t", "ext4", "-o", "loop", kImage, kVolume}) != 0) {
        fprintf(stderr, "cannot make and mount an ext4 volume at %s\n", kVolume);
        exit(1);
    }
}

std::string ReadWhole(const char *szPath)
{
    std::string text;
    int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buf[65536];
    ssize_t cb;
    while ((cb = read(fd, buf, sizeof(buf))) > 0) {
        text.append(buf, static_cast<size_t>(cb));
    }
    close(fd);
    return text;
}

// Whether the file holds every key once, the benchmark's key with `value`
// and the others with their own.
bool FileHolds(const std::string &value)
{
    std::string expected;
    for (int i = 0; i < kKeys; ++i) {
        expected += Line(i, i == 250 ? value : DefaultValue(i));
    }
    return ReadWhole(kInfo) == expected;
}

// The reference: the whole file read, the key's line replaced in memory,
// the text written to a temporary file beside it that gets the old file's
// mode (and owner, where it differs), synced and renamed over it: what any
// safe rewrite of a configuration file has to do. Nothing more: no check
// of the file, no other line looked at.
bool ReferenceSet(const char *szKey, const std::string &value)
{
    int fdOld = open(kInfo, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fdOld < 0 || fstat(fdOld, &st) != 0) {
        return false;
    }
    std::string text;
    char buf[65536];
    ssize_t cb;
    while ((cb = read(fdOld, buf, sizeof(buf))) > 0) {
        text.append(buf, static_cast<size_t>(cb));
    }
    close(fdOld);
    std::string prefix = std::string(szKey) + "=";
    size_t pos = text.compare(0, prefix.size(), prefix) == 0 ? 0 : text.find("\n" + prefix);
    if (pos == std::string::npos) {
        return false;
    }
    if (pos > 0) {
        ++pos;
    }
    size_t end = text.find('\n', pos);
    text.replace(pos, end == std::string::npos ? std::string::npos : end + 1 - pos, prefix + "\"" + value + "\"\n");
    std::string tmp = std::string(kInfo) + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = (st.st_uid == geteuid() && st.st_gid == getegid()) || fchown(fd, st.st_uid, st.st_gid) == 0;
    ok = ok && fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok && rename(tmp.c_str(), kInfo) == 0;
}

void BM_SetKeyLibrary(benchmark::State &state)
{
    LayOutInfoFile();
    long n = 0;
    for (auto _ : state) {
        if (QLIBCFileSetKeyValue(kInfo, kKey, std::to_string(++n).c_str(), QLIB_INFO_FORMAT) != 1) {
            state.SkipWithError("QLIBCFileSetKeyValue failed");
            return;
        }
    }
    if (!FileHolds(std::to_string(n))) {
        state.SkipWithError("the file read back is not what QLIBCFileSetKeyValue wrote");
    }
}

void BM_SetKeyReference(benchmark::State &state)
{
    LayOutInfoFile();
    long n = 0;
    for (auto _ : state) {
        if (!ReferenceSet(kKey, std::to_string(++n))) {
            state.SkipWithError("the reference rewrite failed");
            return;
        }
    }
    if (!FileHolds(std::to_string(n))) {
        state.SkipWithError("the file read back is not what the reference wrote");
    }
}

void BM_SetKeySedSync(benchmark::State &state)
{
    LayOutInfoFile();
    long n = 0;
    for (auto _ : state) {
        std::string script = std::string("s/^") + kKey + "=.*/" + kKey + "=\"" + std::to_string(++n) + "\"/";
        if (RunTool({"sed", "-i", script, kInfo}) != 0 || RunTool({"sync"}) != 0) {
            state.SkipWithError("sed or sync failed");
            return;
        }
    }
    if (!FileHolds(std::to_string(n))) {
        state.SkipWithError("the file read back is not what sed wrote");
    }
}

void BM_GetKeyLibrary(benchmark::State &state)
{
    LayOutInfoFile();
    char szBuf[64];
    for (auto _ : state) {
        if (QLIBCFileGetKeyValue(kInfo, kKey, szBuf, sizeof(szBuf), 0) <= 0) {
            state.SkipWithError("QLIBCFileGetKeyValue failed");
            return;
        }
    }
    if (strcmp(szBuf, DefaultValue(250).c_str()) != 0) {
        state.SkipWithError("QLIBCFileGetKeyValue read another value");
    }
}

void BM_GetKeyGrep(benchmark::State &state)
{
    LayOutInfoFile();
    for (auto _ : state) {
        if (RunTool({"grep", "-m1", std::string("^") + kKey + "=", kInfo}) != 0) {
            state.SkipWithError("grep failed");
            return;
        }
    }
}

BENCHMARK(BM_SetKeyLibrary)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(kSetRounds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SetKeyReference)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(kSetRounds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SetKeySedSync)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(kToolRounds)
    ->Repetitions(kToolRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GetKeyLibrary)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(kGetRounds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GetKeyGrep)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(kToolRounds)
    ->Repetitions(kToolRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOutVolume();
    // Alternating rounds also spread a busy spell of the volume's journal
    // over each side alike.
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        auto time = [&](const char *name) {
            auto it = times.find(name);
            return it == times.end() ? 0.0 : it->second;
        };
        double set = time("BM_SetKeyLibrary");
        double reference = time("BM_SetKeyReference");
        double sed = time("BM_SetKeySedSync");
        double get = time("BM_GetKeyLibrary");
        double grep = time("BM_GetKeyGrep");
        if (set > 0 && reference > 0) {
            printf(
                "ratio QLIBCFileSetKeyValue / read+write temp+mode+fsync+rename of a 500-key file on ext4 (medians): "
                "%.2f (goal: at most 1.30)\n",
                set / reference);
        }
        if (set > 0 && sed > 0 && get > 0 && grep > 0) {
            printf("against the tools: set one key %.0f us, sed -i + sync %.0f us (%.1fx); read one key %.1f us, "
                   "grep -m1 %.0f us (%.1fx)\n",
                   set, sed, sed / set, get, grep, grep / get);
        }
    });
}
