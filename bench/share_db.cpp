// The share database of a share configuration of 5,000 shares: rebuilding
// it from "/usr/qorv/etc/smb.conf" (QORVShareDBRebuild: every section read,
// its user lists reduced against the user and group databases, the records
// stored in a new database file renamed into place) against Samba's
// "testparm -s" of the same file, which parses it and prints it back. The
// rounds of the pair are interleaved. Goal: at most 1.5 times testparm.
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
#include "qorv_group.h"
#include "qorv_share.h"
#include "qorv_user.h"

extern char **environ;

namespace
{

constexpr int kShares = 5000;
const char *const kTestparmOut = "/tmp/bench_testparm.out";

// A unit of 200 users and 20 groups, whose names the share lists hold.
void LayOutAccounts()
{
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/etc", 0755);
    mkdir("/usr/qorv/etc/private", 0700);
    mkdir("/etc.defaults", 0755);
    WriteFile("/etc/qorvinfo.conf", "codepage=\"enu\"\n", 0644);
    WriteFile("/etc.defaults/qorvinfo.conf", "maxdisks=\"4\"\n", 0644);
    std::string passwd = "root:x:0:0:root:/root:/bin/ash\n";
    std::string shadow = "root:*:10933:0:99999:7:::\n";
    std::string conf = "#$_@UID__INDEX@_$1223$\n";
    std::string smb;
    std::string group = "#$_@GID__INDEX@_$65555$\nroot:x:0:\nusers:x:100:\nadministrators:x:101:user000\n";
    char line[512];
    for (int i = 0; i < 200; ++i) {
        snprintf(line, sizeof(line), "user%03d:x:%d:100::/var/services/homes/user%03d:/bin/sh\n", i, 1024 + i, i);
        passwd += line;
        snprintf(line, sizeof(line), "user%03d:*:19000:0:99999:7:::\n", i);
        shadow += line;
        snprintf(line, sizeof(line), "user%03d:0:\n", i);
        conf += line;
        snprintf(line, sizeof(line),
                 "user%03d:%d:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX:31D6CFE0D16AE931B73C59D7E0C089C0:[U          ]:"
                 "LCT-5F000000:\n",
                 i, 1024 + i);
        smb += line;
    }
    for (int i = 0; i < 20; ++i) {
        snprintf(line, sizeof(line), "group%02d:x:%d:user%03d,user%03d\n", i, 65536 + i, i, i + 20);
        group += line;
    }
    WriteFile(QORV_PASSWD_FILE, passwd, 0644);
    WriteFile(QORV_SHADOW_FILE, shadow, 0600);
    WriteFile(QORV_USER_CONF_FILE, conf, 0644);
    WriteFile(QORV_SMBPASSWD_FILE, smb, 0600);
    WriteFile(QORV_APPPRIV_FILE, "", 0644);
    WriteFile(QORV_GROUP_FILE, group, 0644);
    WriteFile(QORV_GROUP_DESC_FILE, "", 0644);
}

// Shares as the dump writes them, each with a few users and a group; no two
// read lists are the same.
void LayOutShares()
{
    std::string conf = "[global]\n\tworkgroup = WORKGROUP\n\tsecurity = user\n";
    char section[2048];
    for (int i = 0; i < kShares; ++i) {
        snprintf(section, sizeof(section),
                 "[share%04d]\n"
                 "\tinvalid users=nobody,user%03d,nobody\n"
                 "\tvalid users=nobody,user%03d,@group%02d,user%03d,nobody\n"
                 "\tcomment=\"Share number %d\"\n"
                 "\tpath=/volume%d/share%04d\n"
                 "\tguest ok=yes\n"
                 "\tbrowseable=yes\n"
                 "\tfileindex=no\n"
                 "\tmediaindex=no\n"
                 "\tedit qorvacl=no\n"
                 "\tenable recycle bin=yes\n"
                 "\trecycle bin admin only=no\n"
                 "\thide unreadable=no\n"
                 "\tftp disable list=no\n"
                 "\tftp disable modify=no\n"
                 "\tftp disable download=no\n"
                 "\tread list=nobody,user%03d,@group%02d,user%03d,nobody\n"
                 "\twrite list=nobody,user%03d,nobody\n"
                 "\twriteable=no\n",
                 i, (i + 7) % 200, i % 200, i % 20, (i + 1) % 200, i, 1 + i % 4, i, i % 200, (i / 200) % 20,
                 (i * 7 + 3) % 199, (i + 1) % 200);
        conf += section;
    }
    WriteFile(QORV_SMB_CONF, conf, 0644);
}

void BM_ShareDbRebuild(benchmark::State &state)
{
    for (auto _ : state) {
        if (QORVShareDBRebuild() != 0) {
            state.SkipWithError("QORVShareDBRebuild failed");
            break;
        }
    }
    PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
    PQORVSHARE pShare = nullptr;
    char szLast[16];
    snprintf(szLast, sizeof(szLast), "share%04d", kShares - 1);
    if (!pShareDB || QORVShareDBGet(pShareDB, szLast, &pShare) != 0 ||
        strcmp(pShare->szReadList, "user199,@group04,user171")) {
        state.SkipWithError("the rebuilt database lacks its last share");
    }
    QORVShareFree(pShare);
    if (pShareDB) {
        QORVShareDBClose(pShareDB);
    }
}

void BM_Testparm(benchmark::State &state)
{
    for (auto _ : state) {
        if (Spawn({"testparm", "-s", QORV_SMB_CONF}, kTestparmOut, "/dev/null") != 0) {
            state.SkipWithError("testparm failed");
            break;
        }
    }
    FILE *fp = fopen(kTestparmOut, "r");
    int nSections = 0;
    char line[4096];
    while (fp && fgets(line, sizeof(line), fp)) {
        nSections += strncmp(line, "[share", 6) == 0;
    }
    if (fp) {
        fclose(fp);
    }
    if (nSections != kShares) {
        state.SkipWithError("testparm did not print every share");
    }
}

BENCHMARK(BM_ShareDbRebuild)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Testparm)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOutAccounts();
    LayOutShares();
    mkdir("/run/samba", 0755);
    // The account databases are built once here, as on a running unit.
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    if (!pUserDB || !pGroupDB) {
        Fail("the account databases");
    }
    QORVUserDBClose(pUserDB);
    QORVGroupDBClose(pGroupDB);
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_ShareDbRebuild", "BM_Testparm")) {
            printf("ratio BM_ShareDbRebuild / BM_Testparm, %d shares (medians): %.2f (goal: at most 1.5)\n", kShares,
                   ratio);
        }
    });
}
