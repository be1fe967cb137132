// The share database of a share configuration of 5,000 shares: rebuilding
// it from "/usr/qorv/etc/smb.conf" (QORVShareDBRebuild: every section read,
// its user lists reduced against the user and group databases, the records
// packed and stored in a new database file renamed into place) against the
// least in-process code building a database of the same sections: the file
// read, split into sections and key=value lines, each section's pairs
// packed into one value stored under its upper-cased name with the same
// dbopen calls (a btree file created, filled, closed and renamed into
// place). The share database is a cache in "/tmp" that neither side syncs.
// Rounds alternate; both results are checked. Goal: at most 3 times the
// direct build. A second line compares with Samba's "testparm -s" of the
// same file. Writes "/etc/passwd" and the other account files: sandbox only.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <db_185.h>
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
const char *const kRefDb = "/tmp/.db.bench_ref";
const char *const kRefDbTmp = "/tmp/.db.bench_ref.tmp";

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

std::string Trimmed(const std::string &text)
{
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return "";
    }
    size_t e = text.find_last_not_of(" \t\r\n");
    std::string t = text.substr(b, e - b + 1);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
        t = t.substr(1, t.size() - 2);
    }
    return t;
}

bool Put(DB *db, const std::string &key, const std::string &value)
{
    DBT k{const_cast<char *>(key.c_str()), key.size() + 1};
    DBT v{const_cast<char *>(value.data()), value.size()};
    return db->put(db, &k, &v, 0) == 0;
}

// The direct build: one pass over the file, one put per section.
int DirectBuild()
{
    std::string conf = ReadWholeFile(QORV_SMB_CONF);
    DB *db = dbopen(kRefDbTmp, O_RDWR | O_CREAT | O_TRUNC, 0600, DB_BTREE, nullptr);
    if (!db) {
        return -1;
    }
    std::string name;
    std::string packed;
    bool ok = Put(db, "#QORV@DEPRECATED", std::string(4, '\0'));
    auto flush = [&]() {
        if (!name.empty()) {
            ok = ok && Put(db, name, packed);
        }
        packed.clear();
    };
    size_t at = 0;
    while (ok && at < conf.size()) {
        size_t eol = conf.find('\n', at);
        eol = eol == std::string::npos ? conf.size() : eol;
        std::string line = conf.substr(at, eol - at);
        at = eol + 1;
        if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
            flush();
            name = line.substr(1, line.rfind(']') - 1);
            for (char &c : name) {
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            }
            if (name == "GLOBAL" || name == "HOME" || name == "PRINTERS") {
                name = "#" + name;
            }
            continue;
        }
        std::string t = Trimmed(line);
        size_t eq = t.find('=');
        if (t.empty() || eq == std::string::npos) {
            packed += t;
            packed += '\0';
            continue;
        }
        packed += Trimmed(t.substr(0, eq));
        packed += '\0';
        packed += Trimmed(t.substr(eq + 1));
        packed += '\0';
    }
    flush();
    struct stat st;
    ok = ok && stat(QORV_SMB_CONF, &st) == 0 &&
         Put(db, "#QORV@SYNC@TIME", std::string(reinterpret_cast<const char *>(&st.st_mtime), sizeof(st.st_mtime)));
    if (db->close(db) != 0 || !ok) {
        return -1;
    }
    return rename(kRefDbTmp, kRefDb);
}

void BM_DirectBuild(benchmark::State &state)
{
    for (auto _ : state) {
        if (DirectBuild() != 0) {
            state.SkipWithError("the direct build failed");
            break;
        }
    }
    DB *db = dbopen(kRefDb, O_RDONLY, 0600, DB_BTREE, nullptr);
    int nRecords = 0;
    DBT k;
    DBT v;
    while (db && db->seq(db, &k, &v, nRecords == 0 ? R_FIRST : R_NEXT) == 0) {
        ++nRecords;
    }
    if (db) {
        db->close(db);
    }
    if (nRecords != kShares + 3) {
        state.SkipWithError("the direct build lacks records");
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

BENCHMARK(BM_ShareDbRebuild)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_DirectBuild)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_Testparm)->Apply(MillisecondRounds<9>);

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
        if (double ratio = Ratio(times, "BM_ShareDbRebuild", "BM_DirectBuild")) {
            printf("ratio BM_ShareDbRebuild / BM_DirectBuild, %d shares (medians): %.2f (goal: at most 3)\n", kShares,
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_ShareDbRebuild", "BM_Testparm")) {
            printf("ratio BM_ShareDbRebuild / BM_Testparm, %d shares (medians): %.2f\n", kShares, ratio);
        }
    });
}
