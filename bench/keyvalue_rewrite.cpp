// Setting one key of a 500-key info file (the safe rewrite with fsync) and
// reading one key, side by side with what a shell script would do: "sed -i"
// followed by "sync", and "grep -m1". Prints the ratios at the end.
// Writes "/etc/qorvinfo.conf", so it only runs inside the sandbox.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qlib_file.h"

extern char **environ;

namespace
{

const char *kInfo = "/etc/qorvinfo.conf";
const char *kKey = "setting_0250";

void LayOutInfoFile()
{
    FILE *fp = fopen(kInfo, "w");
    if (!fp) {
        perror(kInfo);
        exit(1);
    }
    for (int i = 0; i < 500; ++i) {
        fprintf(fp, "setting_%04d=\"value of setting %d\"\n", i, i);
    }
    fclose(fp);
}

int RunTool(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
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

void BM_SetKeyLibrary(benchmark::State &state)
{
    LayOutInfoFile();
    long n = 0;
    for (auto _ : state) {
        if (QLIBCFileSetKeyValue(kInfo, kKey, std::to_string(++n).c_str(), QLIB_INFO_FORMAT) != 1) {
            state.SkipWithError("QLIBCFileSetKeyValue failed");
            break;
        }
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
            break;
        }
    }
}

void BM_GetKeyLibrary(benchmark::State &state)
{
    LayOutInfoFile();
    char szBuf[64];
    for (auto _ : state) {
        if (QLIBCFileGetKeyValue(kInfo, kKey, szBuf, sizeof(szBuf), 0) <= 0) {
            state.SkipWithError("QLIBCFileGetKeyValue failed");
            break;
        }
    }
}

void BM_GetKeyGrep(benchmark::State &state)
{
    LayOutInfoFile();
    for (auto _ : state) {
        if (RunTool({"grep", "-m1", std::string("^") + kKey + "=", kInfo}) != 0) {
            state.SkipWithError("grep failed");
            break;
        }
    }
}

BENCHMARK(BM_SetKeyLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetKeySedSync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetKeyLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetKeyGrep)->Unit(benchmark::kMicrosecond);

// Keeps the real time per iteration of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.iterations > 0) {
                seconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Seconds(const std::string &name) const
    {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> seconds_;
};

bool InSandbox()
{
    const char *mark = getenv("QORV_SANDBOX");
    return mark && strcmp(mark, "1") == 0 && access("/run/sandbox/active", F_OK) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!InSandbox()) {
        fprintf(stderr, "run this benchmark inside the sandbox: %s -- %s\n", QORV_SANDBOX_PATH, argv[0]);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double set = reporter.Seconds("BM_SetKeyLibrary");
    double sed = reporter.Seconds("BM_SetKeySedSync");
    double get = reporter.Seconds("BM_GetKeyLibrary");
    double grep = reporter.Seconds("BM_GetKeyGrep");
    if (set > 0 && sed > 0) {
        printf("set one key: library %.1f us, sed -i + sync %.1f us: the library is %.1fx faster (goal: > 1)\n",
               set * 1e6, sed * 1e6, sed / set);
    }
    if (get > 0 && grep > 0) {
        printf("read one key: library %.1f us, grep -m1 %.1f us: library/grep = %.3f (goal: < 2)\n", get * 1e6,
               grep * 1e6, get / grep);
    }
    benchmark::Shutdown();
    return 0;
}
