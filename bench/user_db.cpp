// The user and group databases at scale. Dumping the user database of
// 100,000 users into the five account files (QORVUserDBOpen, QORVUserDBDump
// with its fsyncs and renames, close) against the least in-process code
// writing the same files: a cursor walk over the same six files through
// dbopen, joined in uid order, each file written to a temporary file,
// synced and renamed. Dumping a group database of 100,000 groups into
// "/etc/group" and "/etc/group_desc" (QORVGroupDBOpen, QORVGroupDBDump,
// close) against the same kind of walk writing the same two files. Both
// sides' files are compared after the runs. Goal: at most 1.5 times each.
// Second lines: rebuilding the user database from the account files
// against db5.3_load of the same records into six files, and the user dump
// against db5.3_dump of the six files into synced files (goal: at most 2).
// Rounds of all sides alternate.
// Writes "/etc/passwd", "/etc/group" and the other account files: sandbox
// only.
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
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench_bdb.h"
#include "bench_main.h"
#include "bench_setup.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_user.h"

extern char **environ;

namespace
{

constexpr int kUsers = 100000;
constexpr int kGroups = 100000;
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

    // One member each, so the build checks 100,000 names; a quarter of
    // the groups have a description.
    std::string group = "#$_@GID__INDEX@_$85535$\nroot:x:0:\nusers:x:100:\n";
    std::string desc;
    for (int g = 0; g < kGroups; ++g) {
        snprintf(line, sizeof(line), "group%06d:x:%d:user%06d\n", g, 65536 + g, g);
        group += line;
        if (g % 4 == 0) {
            snprintf(line, sizeof(line), "group%06d:Group number %d\n", g, g);
            desc += line;
        }
    }
    WriteFile(QORV_GROUP_FILE, group, 0644);
    WriteFile(QORV_GROUP_DESC_FILE, desc, 0644);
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

// Where the reference writes the files of a dump: beside the account files
// (same file system), under names of their own, so the account files keep
// the times the database has stored.
std::string RefPath(const char *szFile)
{
    return std::string(szFile) + ".ref";
}

std::string DbPath(const char *szPrefix, const char *szSuffix)
{
    return std::string(szPrefix) + szSuffix;
}

// The stored string list's items (a heap block with offsets in place of
// pointers: six header words, then the item offsets), each written with
// ':' as ";," and ';' as ";;".
void AppendPrivilegeLine(std::string *pText, std::string_view name, std::string_view block)
{
    uint32_t rgHeader[6];
    memcpy(rgHeader, block.data(), sizeof(rgHeader));
    *pText += name;
    *pText += ':';
    for (uint32_t i = 0; i < rgHeader[1]; ++i) {
        uint32_t off;
        memcpy(&off, block.data() + sizeof(rgHeader) + 4 * i, sizeof(off));
        if (i > 0) {
            *pText += ':';
        }
        for (const char *p = block.data() + off; *p; ++p) {
            if (*p == ':') {
                *pText += ";,";
            } else if (*p == ';') {
                *pText += ";;";
            } else {
                *pText += *p;
            }
        }
    }
    *pText += '\n';
}

// The user dump done by the least in-process code: the local users in uid
// order, each once, their lines joined from one walk over each part.
void ReferenceUserDump()
{
    std::vector<std::string> names;
    std::unordered_map<std::string, size_t> index;
    uint32_t uidCurrent = 0;
    RawWalk(DbPath(QORV_USER_DB_PREFIX, ".uid.2668"), false, true, [&](std::string_view key, std::string_view value) {
        if (key == std::string_view(QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN)) {
            memcpy(&uidCurrent, value.data(), sizeof(uidCurrent));
        } else if (key[0] != '#') {
            std::string name(StoredText(value));
            if (name.find_first_of("\\@") == std::string::npos && index.emplace(name + '\0', names.size()).second) {
                names.push_back(name);
            }
        }
    });
    static const char *const rgszLineParts[] = {".name.2668", ".shadow.2668", ".misc.2668", ".smb.2668"};
    std::vector<std::string> lines[4];
    for (int i = 0; i < 4; ++i) {
        lines[i].resize(names.size());
        RawWalk(DbPath(QORV_USER_DB_PREFIX, rgszLineParts[i]), true, true,
                [&](std::string_view key, std::string_view value) {
                    auto it = index.find(std::string(key));
                    if (it != index.end()) {
                        lines[i][it->second] = StoredText(value);
                        lines[i][it->second] += '\n';
                    }
                });
    }
    char szIndex[64];
    snprintf(szIndex, sizeof(szIndex), QORV_USER_UID_INDEX_FORMAT, QORV_USER_UID_INDEX_MARKER, uidCurrent);
    std::string texts[4];
    texts[2] = std::string(szIndex) + QORV_USER_CONF_COMMENT;
    for (int i = 0; i < 4; ++i) {
        size_t cb = texts[i].size();
        for (const std::string &line : lines[i]) {
            cb += line.size();
        }
        texts[i].reserve(cb);
        for (const std::string &line : lines[i]) {
            texts[i] += line;
        }
    }
    std::string priv;
    RawWalk(DbPath(QORV_USER_DB_PREFIX, ".appprivilege.2668"), true, true,
            [&](std::string_view key, std::string_view value) {
                AppendPrivilegeLine(&priv, StoredText(key), value);
            });
    ReplaceFileSynced(RefPath(QORV_PASSWD_FILE), texts[0]);
    ReplaceFileSynced(RefPath(QORV_SHADOW_FILE), texts[1], 0600);
    ReplaceFileSynced(RefPath(QORV_USER_CONF_FILE), texts[2]);
    ReplaceFileSynced(RefPath(QORV_SMBPASSWD_FILE), texts[3], 0600);
    ReplaceFileSynced(RefPath(QORV_APPPRIV_FILE), priv);
}

// Both sides wrote the same bytes.
bool SameFiles(const std::vector<const char *> &files)
{
    for (const char *szFile : files) {
        std::string ours = ReadWholeFile(szFile);
        if (ours.empty() || ours != ReadWholeFile(RefPath(szFile))) {
            fprintf(stderr, "%s and %s differ\n", szFile, RefPath(szFile).c_str());
            return false;
        }
    }
    return true;
}

void BM_UserDumpInProcess(benchmark::State &state)
{
    for (auto _ : state) {
        ReferenceUserDump();
    }
    if (!SameFiles({QORV_PASSWD_FILE, QORV_SHADOW_FILE, QORV_USER_CONF_FILE, QORV_SMBPASSWD_FILE, QORV_APPPRIV_FILE})) {
        state.SkipWithError("the in-process dump wrote other files");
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

void BM_GroupDbDump(benchmark::State &state)
{
    for (auto _ : state) {
        PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
        if (!pGroupDB || QORVGroupDBDump(pGroupDB) != 0) {
            state.SkipWithError("the group dump failed");
            QORVGroupDBClose(pGroupDB);
            break;
        }
        QORVGroupDBClose(pGroupDB);
    }
    if (Lines(QORV_GROUP_FILE) != kGroups + 3 || Lines(QORV_GROUP_DESC_FILE) != kGroups / 4) {
        state.SkipWithError("the dumped group files lack groups");
    }
}

// The group dump done by the least in-process code: the local groups in
// gid order, each once, their lines joined from one walk over each part.
void ReferenceGroupDump()
{
    std::vector<std::string> names;
    std::unordered_map<std::string, size_t> index;
    uint32_t gidCurrent = 0;
    RawWalk(DbPath(QORV_GROUP_DB_PREFIX, ".id.2668"), false, true, [&](std::string_view key, std::string_view value) {
        if (key == std::string_view(QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN)) {
            memcpy(&gidCurrent, value.data(), sizeof(gidCurrent));
        } else if (key[0] != '#') {
            std::string name(StoredText(value));
            if (name.find_first_of("\\@") == std::string::npos && index.emplace(name + '\0', names.size()).second) {
                names.push_back(name);
            }
        }
    });
    static const char *const rgszLineParts[] = {".name.2668", ".desc.2668"};
    std::vector<std::string> lines[2];
    for (int i = 0; i < 2; ++i) {
        lines[i].resize(names.size());
        RawWalk(DbPath(QORV_GROUP_DB_PREFIX, rgszLineParts[i]), true, true,
                [&](std::string_view key, std::string_view value) {
                    auto it = index.find(std::string(key));
                    if (it != index.end()) {
                        lines[i][it->second] = StoredText(value);
                        lines[i][it->second] += '\n';
                    }
                });
    }
    char szIndex[64];
    snprintf(szIndex, sizeof(szIndex), QORV_GROUP_GID_INDEX_FORMAT, QORV_GROUP_GID_INDEX_MARKER, gidCurrent);
    std::string group = szIndex;
    std::string desc;
    size_t cbGroup = group.size(), cbDesc = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        cbGroup += lines[0][i].size();
        cbDesc += lines[1][i].size();
    }
    group.reserve(cbGroup);
    desc.reserve(cbDesc);
    for (size_t i = 0; i < names.size(); ++i) {
        group += lines[0][i];
        desc += lines[1][i];
    }
    ReplaceFileSynced(RefPath(QORV_GROUP_FILE), group);
    ReplaceFileSynced(RefPath(QORV_GROUP_DESC_FILE), desc);
}

void BM_GroupDumpInProcess(benchmark::State &state)
{
    for (auto _ : state) {
        ReferenceGroupDump();
    }
    if (!SameFiles({QORV_GROUP_FILE, QORV_GROUP_DESC_FILE})) {
        state.SkipWithError("the in-process group dump wrote other files");
    }
}

// One dump of each database before the rounds, so that either side may
// run first and the files both sides write are compared from the start.
void DumpOnce()
{
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (!pUserDB || QORVUserDBDump(pUserDB) != 0) {
        Fail("QORVUserDBDump");
    }
    QORVUserDBClose(pUserDB);
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    if (!pGroupDB || QORVGroupDBDump(pGroupDB) != 0) {
        Fail("QORVGroupDBDump");
    }
    QORVGroupDBClose(pGroupDB);
}

void Rounds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_UserDbRebuild)->Apply(Rounds);
BENCHMARK(BM_Db53Load)->Apply(Rounds);
BENCHMARK(BM_UserDbDump)->Apply(Rounds);
BENCHMARK(BM_UserDumpInProcess)->Apply(Rounds);
BENCHMARK(BM_Db53Dump)->Apply(Rounds);
BENCHMARK(BM_GroupDbDump)->Apply(Rounds);
BENCHMARK(BM_GroupDumpInProcess)->Apply(Rounds);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOutAccounts();
    PrepareToolInput();
    DumpOnce();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        auto ratio = [&](const char *ours, const char *theirs, const char *what, double goal) {
            if (double r = Ratio(times, ours, theirs)) {
                printf("ratio %s / %s, %s (medians): %.2f (goal: at most %.1f)\n", ours, theirs, what, r, goal);
            }
        };
        ratio("BM_UserDbDump", "BM_UserDumpInProcess", "user dump of 100000 users", 1.5);
        ratio("BM_GroupDbDump", "BM_GroupDumpInProcess", "group dump of 100000 groups", 1.5);
        ratio("BM_UserDbRebuild", "BM_Db53Load", "user rebuild against the tool", 2.0);
        ratio("BM_UserDbDump", "BM_Db53Dump", "user dump against the tool", 2.0);
    });
}
