// The user database of 100,000 users: rebuilding it from the account files
// (QORVUserDBRebuild: six parts built under a temporary prefix and renamed
// into place) against db5.3_load of the same records into six files, and
// dumping it back into the account files (QORVUserDBOpen, QORVUserDBDump
// with its fsyncs and renames, close) against db5.3_dump of the six files
// into files of the same folder, synced. The rounds of each pair are
// interleaved. Goal: at most 2 times the tools, each.
// Writes "/etc/passwd" and the other account files: sandbox only.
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
#include "bench_setup.h"
#include "qlib_err.h"
#include "qorv_user.h"

extern char **environ;

namespace
{

constexpr int kUsers = 100000;
const char *const kSuffixes[] = {".name.2668", ".misc.2668", ".shadow.2668", ".smb.2668", ".uid.2668",
                                 ".appprivilege.2668"};
const char *const kToolDir = "/tmp/bench_tool";
const char *const kToolOut = "/etc/bench_tool_dump";

void LayOutAccounts()
{
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/etc", 0755);
    mkdir("/usr/qorv/etc/private", 0700);
    WriteFile("/etc/qorvinfo.conf", "codepage=\"enu\"\n", 0644);
    std::string passwd = "root:x:0:0:root:/root:/bin/ash\n";
    std::string shadow = "root:*:10933:0:99999:7:::\n";
    std::string conf = "#$_@UID__INDEX@_$5120$\n# record user misc, format \"user_name:user_privilege:user_mail\"\n";
    std::string smb;
    std::string priv;
    char line[512];
    for (int i = 0; i < kUsers; ++i) {
        int uid = 2000 + i;
        snprintf(line, sizeof(line), "user%06d:x:%d:100:User number %d:/var/services/homes/user%06d:/bin/sh\n", i, uid,
                 i, i);
        passwd += line;
        snprintf(line, sizeof(line), "user%06d:$1$abcdefgh$0123456789abcdefghijkl:19000:0:99999:7:::\n", i);
        shadow += line;
        snprintf(line, sizeof(line), "user%06d:0:user%06d@example.com\n", i, i);
        conf += line;
        snprintf(line, sizeof(line),
                 "user%06d:%d:E52CAC67419A9A224A3B108F3FA6CB6D:8846F7EAEE8FB117AD06BDD830B7586C:[U          ]:"
                 "LCT-5F000000:\n",
                 i, uid);
        smb += line;
        if (i % 10 == 0) {
            snprintf(line, sizeof(line), "USER%06d:QORV.FTP:QORV.WebDav\n", i);
            priv += line;
        }
    }
    WriteFile(QORV_PASSWD_FILE, passwd, 0644);
    WriteFile(QORV_SHADOW_FILE, shadow, 0600);
    WriteFile(QORV_USER_CONF_FILE, conf, 0644);
    WriteFile(QORV_SMBPASSWD_FILE, smb, 0600);
    WriteFile(QORV_APPPRIV_FILE, priv, 0644);
}

// The records of the built database as db5.3_load reads them: the tool
// loads exactly the bytes the rebuild stored.
void PrepareToolInput()
{
    if (QORVUserDBRebuild() != 0) {
        Fail("QORVUserDBRebuild");
    }
    mkdir(kToolDir, 0700);
    for (const char *suffix : kSuffixes) {
        std::string part = std::string(QORV_USER_DB_PREFIX) + suffix;
        std::string input = std::string(kToolDir) + "/" + suffix + ".txt";
        if (Spawn({"db5.3_dump", part}, input.c_str()) != 0) {
            Fail("db5.3_dump");
        }
    }
}

void BM_UserDbRebuild(benchmark::State &state)
{
    for (auto _ : state) {
        if (QORVUserDBRebuild() != 0) {
            state.SkipWithError("QORVUserDBRebuild failed");
            break;
        }
    }
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (!pUserDB || QORVUserDBCheckExists(pUserDB, "USER099999", 10, nullptr, 0) != 1) {
        state.SkipWithError("the rebuilt database lacks its last user");
    }
    QORVUserDBClose(pUserDB);
}

void BM_Db53Load(benchmark::State &state)
{
    for (auto _ : state) {
        for (const char *suffix : kSuffixes) {
            std::string db = std::string(kToolDir) + "/" + suffix;
            std::string input = db + ".txt";
            unlink(db.c_str());
            if (Spawn({"db5.3_load", "-f", input, db}, "/dev/null") != 0) {
                state.SkipWithError("db5.3_load failed");
                return;
            }
        }
    }
}

void BM_UserDbDump(benchmark::State &state)
{
    for (auto _ : state) {
        PQORVUSERDB pUserDB = QORVUserDBOpen();
        if (!pUserDB || QORVUserDBDump(pUserDB) != 0 || QORVUserDBClose(pUserDB) != 0) {
            state.SkipWithError("the dump failed");
            break;
        }
    }
    if (Lines(QORV_PASSWD_FILE) != kUsers + 1 || Lines(QORV_APPPRIV_FILE) != kUsers / 10) {
        state.SkipWithError("the dumped files lack users");
    }
}

void BM_Db53Dump(benchmark::State &state)
{
    for (auto _ : state) {
        for (const char *suffix : kSuffixes) {
            std::string part = std::string(QORV_USER_DB_PREFIX) + suffix;
            std::string out = std::string(kToolOut) + suffix;
            if (Spawn({"db5.3_dump", part}, out.c_str()) != 0) {
                state.SkipWithError("db5.3_dump failed");
                return;
            }
            int fd = open(out.c_str(), O_RDONLY);
            if (fd < 0 || fsync(fd) != 0) {
                state.SkipWithError("fsync failed");
            }
            close(fd);
        }
    }
}

BENCHMARK(BM_UserDbRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Db53Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UserDbDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Db53Dump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOutAccounts();
    PrepareToolInput();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        auto ratio = [&](const char *ours, const char *theirs, const char *what) {
            if (double r = Ratio(times, ours, theirs)) {
                printf("ratio %s / %s, %s of %d users (medians): %.2f (goal: at most 2)\n", ours, theirs, what, kUsers,
                       r);
            }
        };
        ratio("BM_UserDbRebuild", "BM_Db53Load", "rebuild");
        ratio("BM_UserDbDump", "BM_Db53Dump", "dump");
    });
}
