// Reading the account databases at scale: QORVUserEnum over 100,000 local
// users against the least in-process listing (the user database's name
// part walked with the same dbopen calls, each line's uid read, hidden
// accounts left out, the names kept in a vector), and QORVGroupDBRebuild
// of 20,000 groups holding 100,000 member names (each checked against the
// user database) against the least in-process rebuild of the same three
// parts through dbopen (its own comment says what it does). The rounds of
// each pair are interleaved. Goals: at most 1.5 and 2 times. Second lines
// compare with `getent passwd` and with db5.3_load of the same records.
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
#include <vector>

#include "bench_bdb.h"
#include "bench_main.h"
#include "bench_setup.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_group.h"
#include "qorv_user.h"

extern char **environ;

namespace
{

constexpr int kUsers = 100000;
constexpr int kGroups = 20000;
constexpr int kMembersPerGroup = 5;
const char *const kGroupSuffixes[] = {".name.2668", ".id.2668", ".desc.2668"};
const char *const kToolDir = "/tmp/bench_tool";

void LayOutFiles()
{
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/etc", 0755);
    mkdir("/usr/qorv/etc/private", 0700);
    WriteFile("/etc/qorvinfo.conf", "codepage=\"enu\"\n", 0644);
    std::string passwd = "root:x:0:0:root:/root:/bin/ash\n";
    std::string shadow = "root:*:10933:0:99999:7:::\n";
    std::string conf = "#$_@UID__INDEX@_$5120$\n";
    char line[512];
    for (int i = 0; i < kUsers; ++i) {
        snprintf(line, sizeof(line), "user%06d:x:%d:100:User number %d:/var/services/homes/user%06d:/bin/sh\n", i,
                 2000 + i, i, i);
        passwd += line;
        snprintf(line, sizeof(line), "user%06d:$1$abcdefgh$0123456789abcdefghijkl:19000:0:99999:7:::\n", i);
        shadow += line;
    }
    WriteFile("/etc/passwd", passwd, 0644);
    WriteFile("/etc/shadow", shadow, 0600);
    WriteFile("/etc/qorvuser.conf", conf, 0644);
    WriteFile("/usr/qorv/etc/private/smbpasswd", "", 0600);
    WriteFile("/etc/qorvappprivilege.conf", "", 0644);

    // Every user is a member of one group; the names are written in
    // capitals, so each is looked up and spelled as stored.
    std::string group = "#$_@GID__INDEX@_$85535$\nroot:x:0:\nusers:x:100:\n";
    std::string desc;
    for (int g = 0; g < kGroups; ++g) {
        std::string members;
        for (int m = 0; m < kMembersPerGroup; ++m) {
            snprintf(line, sizeof(line), "%sUSER%06d", m ? "," : "", g * kMembersPerGroup + m);
            members += line;
        }
        snprintf(line, sizeof(line), "group%05d:x:%d:", g, 65536 + g);
        group += line + members + "\n";
        if (g % 4 == 0) {
            snprintf(line, sizeof(line), "group%05d:Group number %d\n", g, g);
            desc += line;
        }
    }
    WriteFile("/etc/group", group, 0644);
    WriteFile("/etc/group_desc", desc, 0644);
}

// The records of the built group database as db5.3_load reads them.
void PrepareToolInput()
{
    if (QORVGroupDBRebuild() != 0) {
        Fail("QORVGroupDBRebuild");
    }
    mkdir(kToolDir, 0700);
    for (const char *suffix : kGroupSuffixes) {
        std::string part = std::string(QORV_GROUP_DB_PREFIX) + suffix;
        std::string input = std::string(kToolDir) + "/" + suffix + ".txt";
        if (Spawn({"db5.3_dump", part}, input.c_str()) != 0) {
            Fail("db5.3_dump");
        }
    }
}

void BM_UserEnum(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        PQLIBSZLIST psl = QLIBCSzListAlloc(0);
        n = psl ? QORVUserEnum(&psl, QORV_ACCOUNT_LOCAL) : -1;
        QLIBCSzListFree(psl);
        if (n < 0) {
            state.SkipWithError("QORVUserEnum failed");
            break;
        }
    }
    if (n != kUsers) {
        state.SkipWithError("QORVUserEnum did not list every user");
    }
}

void BM_ReferenceEnum(benchmark::State &state)
{
    const std::string part = std::string(QORV_USER_DB_PREFIX) + ".name.2668";
    size_t n = 0;
    for (auto _ : state) {
        std::vector<std::string> names;
        RawWalk(part, true, true, [&](std::string_view, std::string_view value) {
            // name:x:uid:...; the value is a copy ending in its NUL, so
            // strtoul stops at the colon after the uid.
            std::string_view line = StoredText(value);
            size_t colon1 = line.find(':');
            size_t colon2 = colon1 == std::string_view::npos ? colon1 : line.find(':', colon1 + 1);
            if (colon2 == std::string_view::npos) {
                return;
            }
            unsigned long uid = strtoul(line.data() + colon2 + 1, nullptr, 10);
            if (uid >= 1024 || uid == 1022) {
                names.emplace_back(line.substr(0, colon1));
            }
        });
        n = names.size();
    }
    if (n != static_cast<size_t>(kUsers)) {
        state.SkipWithError("the walk did not list every user");
    }
}

void BM_GetentPasswd(benchmark::State &state)
{
    for (auto _ : state) {
        if (Spawn({"getent", "passwd"}, "/tmp/bench_getent.out") != 0) {
            state.SkipWithError("getent failed");
            return;
        }
    }
    if (Lines("/tmp/bench_getent.out") < static_cast<size_t>(kUsers)) {
        state.SkipWithError("getent did not list every user");
    }
}

void BM_GroupDbRebuild(benchmark::State &state)
{
    for (auto _ : state) {
        if (QORVGroupDBRebuild() != 0) {
            state.SkipWithError("QORVGroupDBRebuild failed");
            break;
        }
    }
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    char szName[16];
    if (!pGroupDB || QORVGroupDBCheckExists(pGroupDB, "GROUP19999", 10, szName, sizeof(szName)) != 1) {
        state.SkipWithError("the rebuilt database lacks its last group");
    }
    QORVGroupDBClose(pGroupDB);
}

// The least in-process rebuild of the same three parts: "/etc/group" read
// whole, each group's members looked up by their upper-cased names in the
// user database's name part and spelled as stored, the name and gid
// records and the descriptions of "/etc/group_desc" put (values scrambled,
// texts with their NUL) into new btree files through dbopen, each closed
// (which writes it out) and renamed over the previous one.
std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

const char *const kRefPrefix = "/tmp/bench_ref_group";

void Put(DB *pDb, const std::string &key, std::string value)
{
    value += '\0';
    QLIBCBdbDbtEncode(value.data(), value.size(), value.data());
    DBT k = {const_cast<char *>(key.c_str()), key.size() + 1};
    DBT v = {value.data(), value.size()};
    if (pDb->put(pDb, &k, &v, 0) != 0) {
        Fail("put");
    }
}

// The number of groups stored; *pnMembers gets the members found.
size_t ReferenceGroupRebuild(size_t *pnMembers)
{
    DB *pUsers = dbopen((std::string(QORV_USER_DB_PREFIX) + ".name.2668").c_str(), O_RDONLY, 0, DB_BTREE, nullptr);
    DB *rgpPart[3];
    std::string rgTmp[3];
    for (int i = 0; i < 3; ++i) {
        rgTmp[i] = std::string(kRefPrefix) + kGroupSuffixes[i] + ".tmp";
        rgpPart[i] = dbopen(rgTmp[i].c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600, DB_BTREE, nullptr);
        if (!rgpPart[i]) {
            Fail(rgTmp[i].c_str());
        }
    }
    if (!pUsers) {
        Fail("the user database");
    }
    size_t nGroups = 0;
    *pnMembers = 0;
    std::string text = ReadWholeFile("/etc/group");
    std::string valid;
    char szGid[32];
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        std::string_view line(text.data() + pos, (end == std::string::npos ? text.size() : end) - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        size_t colon1 = line.find(':');
        size_t colon2 = colon1 == std::string_view::npos ? colon1 : line.find(':', colon1 + 1);
        size_t colon3 = colon2 == std::string_view::npos ? colon2 : line.find(':', colon2 + 1);
        if (line.empty() || line[0] == '#' || colon3 == std::string_view::npos) {
            continue;
        }
        valid.clear();
        std::string_view members = line.substr(colon3 + 1);
        while (!members.empty()) {
            size_t comma = members.find(',');
            std::string key = AsciiUpper(members.substr(0, comma));
            members = comma == std::string_view::npos ? std::string_view() : members.substr(comma + 1);
            DBT k = {key.data(), key.size() + 1};
            DBT v;
            if (pUsers->get(pUsers, &k, &v, 0) == 0) {
                std::string stored(static_cast<const char *>(v.data), v.size);
                QLIBCBdbDbtEncode(stored.data(), stored.size(), stored.data());
                valid += valid.empty() ? "" : ",";
                valid.append(stored, 0, stored.find(':'));
                ++*pnMembers;
            }
        }
        std::string name = AsciiUpper(line.substr(0, colon1));
        Put(rgpPart[0], name, std::string(line.substr(0, colon3 + 1)) + valid);
        snprintf(szGid, sizeof(szGid), "%016lu", strtoul(std::string(line.substr(colon2 + 1)).c_str(), nullptr, 10));
        Put(rgpPart[1], szGid, name);
        ++nGroups;
    }
    std::string desc = ReadWholeFile("/etc/group_desc");
    for (size_t pos = 0; pos < desc.size();) {
        size_t end = desc.find('\n', pos);
        std::string line = desc.substr(pos, (end == std::string::npos ? desc.size() : end) - pos);
        pos = end == std::string::npos ? desc.size() : end + 1;
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            Put(rgpPart[2], AsciiUpper(line.substr(0, colon)), line);
        }
    }
    pUsers->close(pUsers);
    for (int i = 0; i < 3; ++i) {
        if (rgpPart[i]->close(rgpPart[i]) != 0 ||
            rename(rgTmp[i].c_str(), (std::string(kRefPrefix) + kGroupSuffixes[i]).c_str()) != 0) {
            Fail(rgTmp[i].c_str());
        }
    }
    return nGroups;
}

void BM_ReferenceGroupRebuild(benchmark::State &state)
{
    size_t n = 0;
    size_t nMembers = 0;
    for (auto _ : state) {
        n = ReferenceGroupRebuild(&nMembers);
    }
    // Root and users besides the numbered groups; every member a user.
    if (n != static_cast<size_t>(kGroups) + 2 || nMembers != static_cast<size_t>(kGroups * kMembersPerGroup)) {
        state.SkipWithError("the rebuild did not store every group");
    }
}

void BM_Db53Load(benchmark::State &state)
{
    for (auto _ : state) {
        for (const char *suffix : kGroupSuffixes) {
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

// Rounds of tens of milliseconds: many of them, so that their median does
// not fall in one slow spell of the machine.
BENCHMARK(BM_UserEnum)->Apply(MillisecondRounds<41>);
BENCHMARK(BM_ReferenceEnum)->Apply(MillisecondRounds<41>);
BENCHMARK(BM_GetentPasswd)->Apply(MillisecondRounds<15>);
BENCHMARK(BM_GroupDbRebuild)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_ReferenceGroupRebuild)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_Db53Load)->Apply(MillisecondRounds<9>);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOutFiles();
    // The user database is built from the account files by its first
    // reader: before the rounds, so the reference finds it.
    PrepareToolInput();
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    if (!psl || QORVUserEnum(&psl, QORV_ACCOUNT_LOCAL) != kUsers) {
        Fail("QORVUserEnum");
    }
    QLIBCSzListFree(psl);
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        auto ratio = [&](const char *ours, const char *theirs, const char *what, double goal) {
            if (double r = Ratio(times, ours, theirs)) {
                printf("ratio %s / %s, %s (medians): %.2f (goal: at most %.1f)\n", ours, theirs, what, r, goal);
            }
        };
        ratio("BM_UserEnum", "BM_ReferenceEnum", "listing 100000 local users", 1.5);
        if (double r = Ratio(times, "BM_UserEnum", "BM_GetentPasswd")) {
            printf("against the tool: BM_UserEnum / getent passwd, listing 100000 local users (medians): %.2f\n", r);
        }
        ratio("BM_GroupDbRebuild", "BM_ReferenceGroupRebuild", "rebuilding 20000 groups of 100000 members", 2.0);
        if (double r = Ratio(times, "BM_GroupDbRebuild", "BM_Db53Load")) {
            printf("against the tool: BM_GroupDbRebuild / db5.3_load of the same records (medians): %.2f\n", r);
        }
    });
}
