// The user and group databases at scale. Dumping the user database of
// 100,000 users into the five account files (QORVUserDBOpen, QORVUserDBDump
// with its fsyncs and renames, close) against the least in-process code
// writing the same files: a cursor walk over the same six files through
// dbopen, each walk merged with the names sorted once, the lines joined in
// uid order into one buffer per file, each file written to a temporary
// file, synced and renamed. Dumping a group database of 100,000 groups into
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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
const char *const kSuffixes[] = {".name.2668", ".misc.2668", ".shadow.2668",
                                 ".smb.2668",  ".uid.2668",  ".appprivilege.2668"};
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
    pText->append(name);
    *pText += ':';
    for (uint32_t i = 0; i < rgHeader[1]; ++i) {
        uint32_t off;
        memcpy(&off, block.data() + sizeof(rgHeader) + 4 * i, sizeof(off));
        if (i > 0) {
            *pText += ':';
        }
        std::string_view item = StoredText(block.substr(off));
        for (size_t cbPlain; !item.empty(); item.remove_prefix(cbPlain + 1)) {
            cbPlain = std::min(item.find_first_of(":;"), item.size());
            pText->append(item.substr(0, cbPlain));
            if (cbPlain == item.size()) {
                break;
            }
            pText->append(item[cbPlain] == ':' ? ";," : ";;");
        }
    }
    *pText += '\n';
}

// The local accounts in the order of their id records, each once: the
// names read from the id part's values, their places sorted by name (the
// parts' key order, so each part's walk is merged with them instead of
// looking every record up) and which places are a name's first. The id
// part's "#" record holding the next id is handed back through pCurrent.
struct AccountOrder {
    std::vector<std::string> names;
    std::vector<uint32_t> byName;
    std::vector<bool> first;
};

void ReadAccountOrder(const std::string &idPart, std::string_view currentKey, uint32_t *pCurrent, AccountOrder *pOrder)
{
    RawWalk(idPart, false, true, [&](std::string_view key, std::string_view value) {
        if (key == currentKey) {
            memcpy(pCurrent, value.data(), sizeof(*pCurrent));
        } else if (key[0] != '#') {
            std::string_view name = StoredText(value);
            if (name.find_first_of("\\@") == std::string_view::npos) {
                pOrder->names.emplace_back(name);
            }
        }
    });
    const std::vector<std::string> &names = pOrder->names;
    pOrder->byName.resize(names.size());
    for (uint32_t i = 0; i < names.size(); ++i) {
        pOrder->byName[i] = i;
    }
    std::stable_sort(pOrder->byName.begin(), pOrder->byName.end(),
                     [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
    pOrder->first.assign(names.size(), true);
    for (size_t i = 1; i < names.size(); ++i) {
        if (names[pOrder->byName[i]] == names[pOrder->byName[i - 1]]) {
            pOrder->first[pOrder->byName[i]] = false;
        }
    }
}

// One part's lines, in the accounts' order: the walk meets the records in
// name order, merged with the sorted names; every line is appended once to
// one buffer, and the text is put together from those slices in one buffer
// of its final size.
std::string JoinPartLines(const std::string &part, const AccountOrder &order, std::string_view head)
{
    struct Slice {
        uint32_t off;
        uint32_t cb;
    };
    std::vector<Slice> slices(order.names.size(), Slice{0, 0});
    std::string arena;
    size_t j = 0;
    RawWalk(part, true, true, [&](std::string_view key, std::string_view value) {
        std::string_view name = StoredText(key);
        while (j < order.byName.size() && std::string_view(order.names[order.byName[j]]) < name) {
            ++j;
        }
        if (j < order.byName.size() && order.names[order.byName[j]] == name) {
            std::string_view line = StoredText(value);
            slices[order.byName[j]] = {static_cast<uint32_t>(arena.size()), static_cast<uint32_t>(line.size() + 1)};
            arena.append(line);
            arena += '\n';
        }
    });
    std::string text;
    text.reserve(head.size() + arena.size());
    text.append(head);
    for (uint32_t i = 0; i < slices.size(); ++i) {
        if (order.first[i]) {
            text.append(arena, slices[i].off, slices[i].cb);
        }
    }
    return text;
}

// The user dump done by the least in-process code: the local users in uid
// order, each once, their lines joined from one walk over each part.
void ReferenceUserDump()
{
    AccountOrder order;
    uint32_t uidCurrent = 0;
    ReadAccountOrder(DbPath(QORV_USER_DB_PREFIX, ".uid.2668"),
                     std::string_view(QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN), &uidCurrent, &order);
    char szIndex[64];
    snprintf(szIndex, sizeof(szIndex), QORV_USER_UID_INDEX_FORMAT, QORV_USER_UID_INDEX_MARKER, uidCurrent);
    std::string confHead = std::string(szIndex) + QORV_USER_CONF_COMMENT;
    ReplaceFileSynced(RefPath(QORV_PASSWD_FILE), JoinPartLines(DbPath(QORV_USER_DB_PREFIX, ".name.2668"), order, ""));
    ReplaceFileSynced(RefPath(QORV_SHADOW_FILE), JoinPartLines(DbPath(QORV_USER_DB_PREFIX, ".shadow.2668"), order, ""),
                      0600);
    ReplaceFileSynced(RefPath(QORV_USER_CONF_FILE),
                      JoinPartLines(DbPath(QORV_USER_DB_PREFIX, ".misc.2668"), order, confHead));
    ReplaceFileSynced(RefPath(QORV_SMBPASSWD_FILE), JoinPartLines(DbPath(QORV_USER_DB_PREFIX, ".smb.2668"), order, ""),
                      0600);
    std::string priv;
    RawWalk(DbPath(QORV_USER_DB_PREFIX, ".appprivilege.2668"), true, true,
            [&](std::string_view key, std::string_view value) { AppendPrivilegeLine(&priv, StoredText(key), value); });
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
    AccountOrder order;
    uint32_t gidCurrent = 0;
    ReadAccountOrder(DbPath(QORV_GROUP_DB_PREFIX, ".id.2668"),
                     std::string_view(QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN), &gidCurrent, &order);
    char szIndex[64];
    snprintf(szIndex, sizeof(szIndex), QORV_GROUP_GID_INDEX_FORMAT, QORV_GROUP_GID_INDEX_MARKER, gidCurrent);
    ReplaceFileSynced(RefPath(QORV_GROUP_FILE),
                      JoinPartLines(DbPath(QORV_GROUP_DB_PREFIX, ".name.2668"), order, szIndex));
    ReplaceFileSynced(RefPath(QORV_GROUP_DESC_FILE),
                      JoinPartLines(DbPath(QORV_GROUP_DB_PREFIX, ".desc.2668"), order, ""));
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

// The shorter the round, the more of them: this machine's speed changes in
// spells of seconds, and a median of few short rounds can fall in one.
BENCHMARK(BM_UserDbRebuild)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_Db53Load)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_UserDbDump)->Apply(MillisecondRounds<21>);
BENCHMARK(BM_UserDumpInProcess)->Apply(MillisecondRounds<21>);
BENCHMARK(BM_Db53Dump)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_GroupDbDump)->Apply(MillisecondRounds<31>);
BENCHMARK(BM_GroupDumpInProcess)->Apply(MillisecondRounds<31>);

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
