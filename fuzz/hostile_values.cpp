// Hands the writers of the line-based files values built from the input
// (line feeds, carriage returns, quotes, brackets, "=" and ":" among them):
// key=value, section and line files, the layer file, backup sets, the Time
// Machine share, exports, the deny list, the crontab and the
// network-backup accounts. It reads each file back with its family's own
// reader (the deny list's walk, the schedule get, the secret get):
// afterwards it holds exactly the records it held plus the one written,
// or, after a refusal, it is byte for byte what it was. A value that would
// end its line must always be refused.
//
// The writers form a table, one row each: lay out the file, write, read
// back, and the records a success must leave. The first input byte picks
// the row; the rest is split at 0x1E into the texts the row uses.
#include <fcntl.h>
#include <net/if.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../tools/standins/exportent/exports_parser.h"
#include "fuzz_support.h"
#include "qlib_file.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_afp.h"
#include "qorv_bkpconf.h"
#include "qorv_firewall.h"
#include "qorv_netbkp.h"
#include "qorv_nfs.h"
#include "qorv_sched.h"
#include "qorv_vspace.h"

namespace
{

// The texts a row writes.
struct Values {
    std::string a, b, c;
};

// One record of a file as its family reads it: what kind of record it is
// (a pair, a section, a line, a set...), what it belongs to (a section, a
// space, a set, a path), its key and its value. Records compare field by
// field, so no byte a name, key or value holds can make two different
// records look alike, as a record joined into one text could.
struct Record {
    std::string kind, owner, key, value;

    auto operator<=>(const Record &) const = default;
};

// A file's records as its family reads them, in a form rows compare.
using Records = std::vector<Record>;

struct Row {
    const char *szName;
    const char *szFile;
    void (*layOut)();
    int (*write)(const Values &v);
    Records (*read)();
    // True when the values hold something that would end a line.
    bool (*mustRefuse)(const Values &v);
    // The records a successful write leaves, from those before it.
    Records (*expect)(Records before, const Values &v);
    // A second file the writer changes with the first.
    const char *szOther = nullptr;
};

// The values of the input being run, for readers that look up the records
// of the names written.
Values g_values;

bool BreaksLine(const std::string &text)
{
    return text.find_first_of("\n\r") != std::string::npos;
}

Records Sorted(Records records)
{
    std::sort(records.begin(), records.end());
    return records;
}

// Every pair of a hash as sorted records of the owner.
Records HashRecords(PQLIBSZHASH psh, const std::string &kind, const std::string &owner = {})
{
    Records records;
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    Check(psl && QLIBCSzHashEnumKey(psh, &psl) >= 0, "the keys are listed");
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        const char *szKey = QLIBCSzListGet(psl, static_cast<int>(i));
        records.push_back({kind, owner, szKey, QLIBCSzHashGetValue(psh, szKey)});
    }
    QLIBCSzListFree(psl);
    return Sorted(records);
}

// Replaces (or adds) the record of an owner's key in sorted records.
Records Put(Records records, const Record &record)
{
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&record](const Record &r) {
                                     return r.kind == record.kind && r.owner == record.owner && r.key == record.key;
                                 }),
                  records.end());
    records.push_back(record);
    return Sorted(records);
}

// --- key=value files -------------------------------------------------------

const char *kKvFile = "/tmp/hv/kv.conf";

// Keys keep to what a key may hold, plus the line breaks under test.
std::string KeyOf(const std::string &text)
{
    std::string key;
    for (char c : text) {
        if (isalnum(static_cast<unsigned char>(c)) || strchr("_.-\n\r", c)) {
            key += c;
        }
    }
    return key.empty() || key[0] == '\n' || key[0] == '\r' ? "k" + key : key;
}

Records KvRead()
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    Check(QLIBCFileGetPair(kKvFile, &psh) >= 0, "the key=value file reads");
    Records records = HashRecords(psh, "pair");
    QLIBCSzHashFree(psh);
    return records;
}

const Row kKeyValueSet = {
    "key=value set",
    kKvFile,
    [] { Write(kKvFile, "a=\"1\"\nb=\"x y\"\n#c=3\n"); },
    [](const Values &v) { return QLIBCFileSetKeyValue(kKvFile, KeyOf(v.a).c_str(), v.b.c_str(), QLIB_INFO_FORMAT); },
    KvRead,
    [](const Values &v) { return BreaksLine(KeyOf(v.a)) || BreaksLine(v.b); },
    [](Records before, const Values &v) {
        return Put(before, {"pair", {}, KeyOf(v.a), v.b});
    },
};

// --- section files ---------------------------------------------------------

const char *kSectionFile = "/tmp/hv/sections.conf";
const char *kPairFormat = "\t%s=\"%s\"\n";

Records SectionRead()
{
    Records records;
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    Check(QLIBCFileEnumSection(kSectionFile, &psl) >= 0, "the sections are listed");
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
        const char *szName = QLIBCSzListGet(psl, static_cast<int>(i));
        Check(QLIBCFileGetSection(kSectionFile, szName, &psh) >= 0, "a listed section reads");
        Records pairs = HashRecords(psh, "pair", szName);
        records.insert(records.end(), pairs.begin(), pairs.end());
        records.push_back({"section", szName, {}, {}});
        QLIBCSzHashFree(psh);
    }
    QLIBCSzListFree(psl);
    return Sorted(records);
}

const Row kSectionSet = {
    "section set",
    kSectionFile,
    [] { Write(kSectionFile, "top=1\n[s]\n\tk=\"v\"\n[t]\n\tx=\"y\"\n"); },
    [](const Values &v) {
        PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
        QLIBCSzHashSetValue(&psh, "k", v.b.c_str());
        PQLIBSZLIST psl = QLIBCSzListAlloc(512);
        QLIBCFileEnumSection(kSectionFile, &psl);
        bool blExists = QLIBCSzListFind(psl, v.a.c_str()) >= 0;
        QLIBCSzListFree(psl);
        int ret = blExists ? QLIBCFileSetSection(kSectionFile, v.a.c_str(), nullptr, psh, kPairFormat)
                           : QLIBCFileAddSection(kSectionFile, v.a.c_str(), psh, kPairFormat);
        QLIBCSzHashFree(psh);
        return ret;
    },
    SectionRead,
    [](const Values &v) { return BreaksLine(v.a) || BreaksLine(v.b); },
    [](Records before, const Values &v) {
        // The section holds the one pair now, whatever it held before.
        Records records;
        for (const Record &r : before) {
            if (r.kind != "pair" || r.owner != v.a) {
                records.push_back(r);
            }
        }
        records = Put(records, {"pair", v.a, "k", v.b});
        return Put(records, {"section", v.a, {}, {}});
    },
};

// --- line files ------------------------------------------------------------

const char *kLineFile = "/tmp/hv/lines";

Records LineRead()
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    Check(QLIBCFileReadLines(kLineFile, &psl) == 0, "the line file reads");
    Records lines;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        lines.push_back({"line", {}, QLIBCSzListGet(psl, static_cast<int>(i)), {}});
    }
    QLIBCSzListFree(psl);
    return lines;
}

void LineLayOut()
{
    Write(kLineFile, "first\ntail line\n# note\n");
}

bool LineBreaks(const Values &v)
{
    return BreaksLine(v.b);
}

const Row kLineAdd = {
    "line add",
    kLineFile,
    LineLayOut,
    [](const Values &v) { return QLIBCFileAddLine(kLineFile, nullptr, v.b.c_str(), QLIB_LINE_AFTER); },
    LineRead,
    LineBreaks,
    [](Records before, const Values &v) {
        before.push_back({"line", {}, v.b + "\n", {}});
        return before;
    },
};

const Row kLineSet = {
    "line set",
    kLineFile,
    LineLayOut,
    [](const Values &v) { return QLIBCFileSetLine(kLineFile, "tail", v.b.c_str(), 0); },
    LineRead,
    LineBreaks,
    [](Records before, const Values &v) {
        before[1] = {"line", {}, v.b + "\n", {}};
        return before;
    },
};

// --- the layer file --------------------------------------------------------

Records LayerRead()
{
    Records records;
    PQLIBSZHASH pshKeys = QLIBCSzHashAlloc(1024);
    Check(QLIBCFileGetPair(VSPACE_LAYER_FILE, &pshKeys) >= 0, "the layer file reads");
    for (const Record &r : HashRecords(pshKeys, "pair")) {
        const std::string &uuid = r.key;
        PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
        VSPACE_LAYER_KEY key = {uuid.c_str(), nullptr};
        Check(QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, &psh, nullptr) == 0, "a space's line reads");
        Records items = HashRecords(psh, "item", uuid);
        records.insert(records.end(), items.begin(), items.end());
        QLIBCSzHashFree(psh);
    }
    QLIBCSzHashFree(pshKeys);
    return Sorted(records);
}

const Row kLayerSet = {
    "layer set",
    VSPACE_LAYER_FILE,
    [] { Write(VSPACE_LAYER_FILE, "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/x,REFERENCE:/volume1\"\n"); },
    [](const Values &v) {
        PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
        QLIBCSzHashSetValue(&psh, "SPACE", "/dev/md3");
        QLIBCSzHashSetValue(&psh, "FCACHE", v.b.c_str());
        QLIBCSzHashSetValue(&psh, "REFERENCE", v.c.c_str());
        int ret = QORVVirtualSpaceLayerSet("uuid-fz", psh);
        QLIBCSzHashFree(psh);
        return ret;
    },
    LayerRead,
    [](const Values &v) {
        return v.b.find_first_of("\n\r\",") != std::string::npos || v.c.find_first_of("\n\r\",") != std::string::npos;
    },
    [](Records before, const Values &v) {
        before = Put(before, {"item", "uuid-fz", "SPACE", "/dev/md3"});
        before = Put(before, {"item", "uuid-fz", "FCACHE", v.b});
        return Put(before, {"item", "uuid-fz", "REFERENCE", v.c});
    },
};

// --- backup sets -----------------------------------------------------------

template <typename T> Records BackupRead(int type, char *T::*pName, char *T::*pFolders, char *T::*pAccount)
{
    Records records;
    void **array = nullptr;
    int n = QORVBackupConfGetAll(&array, type);
    Check(n >= 0, "the backup sets read");
    for (int i = 0; i < n; ++i) {
        const T *rec = static_cast<T *>(array[i]);
        // One record a set, so that a set's folders stay with its account.
        records.push_back({"set", rec->*pName, rec->*pFolders, rec->*pAccount});
    }
    QORVBackupConfFreeAll(array, n, type);
    return Sorted(records);
}

template <typename T>
int BackupWrite(T *(*alloc)(const char *, PQLIBSZHASH), int (*setOne)(const char *, const T *), void (*release)(T *),
                const char *szAccountKey, const Values &v)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    QLIBCSzHashSetValue(&psh, "bkp_folders", v.b.c_str());
    QLIBCSzHashSetValue(&psh, szAccountKey, v.c.c_str());
    T *rec = alloc(v.a.c_str(), psh);
    QLIBCSzHashFree(psh);
    if (!rec) {
        return -1;
    }
    int ret = setOne(nullptr, rec);
    release(rec);
    return ret;
}

bool BackupBreaks(const Values &v)
{
    return BreaksLine(v.a) || BreaksLine(v.b) || BreaksLine(v.c);
}

Records BackupExpect(Records before, const Values &v)
{
    before.push_back({"set", v.a, v.b, v.c});
    return Sorted(before);
}

const Row kBackupNet = {
    "network backup set",
    QORV_NETBKP_CONF,
    [] { Write(QORV_NETBKP_CONF, "[keep]\n\tbkp_folders=\"f\"\n\tbkp_auth_user=\"u\"\n"); },
    [](const Values &v) {
        return BackupWrite(QORVNetBkpConfAlloc, QORVNetBkpConfSetOne, QORVNetBkpConfFree, "bkp_auth_user", v);
    },
    [] {
        return BackupRead<QORVNETBKPCONF>(QORV_BKP_TYPE_NET, &QORVNETBKPCONF::szSetName, &QORVNETBKPCONF::szBkpFolders,
                                          &QORVNETBKPCONF::szBkpAuthUser);
    },
    BackupBreaks,
    BackupExpect,
};

const Row kBackupS3 = {
    "S3 backup set",
    QORV_NETBKPS3_CONF,
    [] { Write(QORV_NETBKPS3_CONF, "[keep]\n\tbkp_folders=\"f\"\n\taccesskey=\"u\"\n"); },
    [](const Values &v) {
        return BackupWrite(QORVNetBkpS3ConfAlloc, QORVNetBkpS3ConfSetOne, QORVNetBkpS3ConfFree, "accesskey", v);
    },
    [] {
        return BackupRead<QORVNETBKPS3CONF>(QORV_BKP_TYPE_S3, &QORVNETBKPS3CONF::szSetName,
                                            &QORVNETBKPS3CONF::szBkpFolders, &QORVNETBKPS3CONF::szAccessKey);
    },
    BackupBreaks,
    BackupExpect,
};

const Row kBackupLocal = {
    "local backup set",
    QORV_LOCALBKP_CONF,
    [] { Write(QORV_LOCALBKP_CONF, "[keep]\n\tbkp_folders=\"f\"\n\tdest_id=\"u\"\n"); },
    [](const Values &v) {
        return BackupWrite(QORVLocalBkpConfAlloc, QORVLocalBkpConfSetOne, QORVLocalBkpConfFree, "dest_id", v);
    },
    [] {
        return BackupRead<QORVLOCALBKPCONF>(QORV_BKP_TYPE_LOCAL, &QORVLOCALBKPCONF::szSetName,
                                            &QORVLOCALBKPCONF::szBkpFolders, &QORVLOCALBKPCONF::szDestId);
    },
    BackupBreaks,
    BackupExpect,
};

// --- the Time Machine share ------------------------------------------------

const char *kInfoFile = "/etc/qorvinfo.conf";

const Row kTimeMachineSet = {
    "Time Machine set",
    kInfoFile,
    [] { Write(kInfoFile, "time_machine_share=\"backup\"\nrunafp=\"no\"\n"); },
    [](const Values &v) { return QORVAfpUtilTimeMachineSet(nullptr, v.a.c_str()); },
    [] {
        PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
        Check(QLIBCFileGetPair(kInfoFile, &psh) >= 0, "the info file reads");
        Records records = HashRecords(psh, "pair");
        QLIBCSzHashFree(psh);
        return records;
    },
    [](const Values &v) { return BreaksLine(v.a); },
    [](Records before, const Values &v) {
        before = Put(before, {"pair", {}, "time_machine_share", v.a});
        return Put(before, {"pair", {}, "time_machine_share_map", v.a});
    },
};

// --- exports ---------------------------------------------------------------

const char *kExportsFile = "/etc/exports";

std::string ExportPath(const Values &v)
{
    return "/volume1/" + v.a;
}

Records ExportsRead()
{
    Records records;
    for (const exportent::Entry &e : exportent::ParseExports(Read(kExportsFile))) {
        int flags = e.flags & (NFSEXP_READONLY | NFSEXP_ROOTSQUASH | NFSEXP_ASYNC);
        records.push_back({"export", e.path, e.host, std::to_string(flags)});
    }
    return Sorted(records);
}

const Row kExportsSet = {
    "exports rule set",
    kExportsFile,
    [] {
        Write(kExportsFile,
              "\n/volume1/other\t10.0.0.1(rw,sync,no_wdelay,no_root_squash,insecure_locks,anonuid=0,anongid=0)");
    },
    [](const Values &v) {
        std::string path = ExportPath(v);
        auto *pRule = static_cast<PQORVNFSRULE>(calloc(1, sizeof(QORVNFSRULE)));
        auto *pClient = static_cast<PQORVNFSCLIENT>(calloc(1, sizeof(QORVNFSCLIENT)));
        snprintf(pRule->szPath, sizeof(pRule->szPath), "%s", path.c_str());
        snprintf(pClient->szHost, sizeof(pClient->szHost), "%s", v.b.c_str());
        pClient->iPrivilege = 1;
        pClient->blSync = 1;
        pRule->pClient = pClient;
        int ret = QORVNFSRuleSet(kExportsFile, path.c_str(), pRule);
        QORVNFSRuleFree(pRule);
        return ret;
    },
    ExportsRead,
    // A path keeps its line breaks as escapes; a host has none.
    [](const Values &v) { return BreaksLine(v.b); },
    [](Records before, const Values &v) {
        std::string path = ExportPath(v);
        Records records;
        for (const Record &r : before) {
            if (QLIBCUnicodeUTF8StrCaseCmp(r.owner.c_str(), path.c_str()) != 0) {
                records.push_back(r);
            }
        }
        records.push_back({"export", path, v.b, "0"});
        return Sorted(records);
    },
};

// --- the deny list ---------------------------------------------------------

// The addresses of the live records, in the list's order, as the walk
// visits them.
Records g_denied;

int DenyVisit(int, QORVAUTOBLOCKREC *pRec, void *)
{
    g_denied.push_back({"address", {}, std::string(pRec->szIP, strnlen(pRec->szIP, sizeof(pRec->szIP))), {}});
    return 0;
}

Records DenyRead()
{
    g_denied.clear();
    struct stat st;
    if (stat(QORV_AUTOBLOCK_DENY_FILE, &st) != 0 || st.st_size == 0) {
        return g_denied;
    }
    QORVAUTOBLOCKWALK walk = {};
    walk.nProt = PROT_READ;
    walk.nMapFlags = MAP_SHARED;
    walk.nMode = QORV_AUTOBLOCK_WALK_CALLER;
    walk.nLockOp = LOCK_EX | LOCK_NB;
    walk.nOpenFlags = O_RDONLY;
    walk.llSize = st.st_size;
    walk.ulNow = static_cast<uint32_t>(time(nullptr));
    walk.szPath = QORV_AUTOBLOCK_DENY_FILE;
    walk.pfnRec = DenyVisit;
    Check(AutoBlockIMmapProcess(&walk, -1, nullptr) == 0, "the deny list is walked");
    return g_denied;
}

const Row kDenyAdd = {
    "deny list add",
    QORV_AUTOBLOCK_DENY_FILE,
    [] {
        uint32_t now = static_cast<uint32_t>(time(nullptr));
        std::string bytes;
        for (const char *szIP : {"10.0.0.1", "fe80::1", "10.0.0.2"}) {
            QORVAUTOBLOCKREC rec = {};
            rec.ulTime = now - 100;
            memcpy(rec.szIP, szIP, strlen(szIP));
            bytes.append(reinterpret_cast<const char *>(&rec), sizeof(rec));
        }
        Write(QORV_AUTOBLOCK_DENY_FILE, bytes);
        // Blocked addresses never expire.
        Write(kInfoFile, "autoblock_attempts=\"10\"\nautoblock_attempt_min=\"5\"\nautoblock_expriedday=\"0\"\n");
    },
    [](const Values &v) { return QORVAutoBlockIPAdd(v.a.c_str()); },
    DenyRead,
    [](const Values &v) { return BreaksLine(v.a); },
    [](Records before, const Values &v) {
        // The address's old record goes; its new one comes last.
        const Record address = {"address", {}, v.a, {}};
        before.erase(std::remove(before.begin(), before.end(), address), before.end());
        if (!v.a.empty()) {
            before.push_back(address);
        }
        return before;
    },
};

// --- the crontab -----------------------------------------------------------

// The schedule every write sets: days 1, 3 and 5, every third hour from 2
// to 20, at a quarter past.
QORVSCHEDULE ScheduleOf(const std::string &command)
{
    QORVSCHEDULE sched = {};
    sched.iWdayMask = 0x2a;
    sched.iStartHour = 2;
    sched.iEndHour = 20;
    sched.iHourInterval = 3;
    sched.iMinute = 15;
    snprintf(sched.szCommand, sizeof(sched.szCommand), "%s", command.c_str());
    return sched;
}

// The numbers are decimal texts joined by blanks, which none of them can
// hold; the command is a field of its own.
Record ScheduleRecord(const QORVSCHEDULE &sched)
{
    return {"schedule",
            {},
            std::to_string(sched.iWdayMask) + ' ' + std::to_string(sched.iStartHour) + ' ' +
                std::to_string(sched.iEndHour) + ' ' + std::to_string(sched.iHourInterval) + ' ' +
                std::to_string(sched.iMinute) + ' ' + std::to_string(sched.iRunCount),
            sched.szCommand};
}

// The crontab's lines, and what the schedule get reads for the command
// written.
Records CrontabRead()
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    Check(QLIBCFileReadLines(QORV_CRONTAB_FILE, &psl) == 0, "the crontab reads");
    Records records;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        records.push_back({"line", {}, QLIBCSzListGet(psl, static_cast<int>(i)), {}});
    }
    QLIBCSzListFree(psl);
    QORVSCHEDULE sched = {};
    if (!g_values.a.empty() && QORVScheduleGet(g_values.a.c_str(), &sched) == 1) {
        records.push_back(ScheduleRecord(sched));
    }
    return records;
}

bool CommandBad(const std::string &command)
{
    return command.empty() || std::any_of(command.begin(), command.end(),
                                          [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

const Row kScheduleSet = {
    "schedule set",
    QORV_CRONTAB_FILE,
    [] {
        Write(QORV_CRONTAB_FILE, "SHELL=/bin/sh\n# m h dom mon dow user command\n0\t3\t*\t*\t*\troot\t/sbin/keep_job\n"
                                 "30\t1-5/2\t*\t*\t1,3\troot\t/sbin/other --x\n");
    },
    [](const Values &v) {
        QORVSCHEDULE sched = ScheduleOf(v.a);
        return QORVScheduleSet(&sched, 0);
    },
    CrontabRead,
    [](const Values &v) { return CommandBad(v.a); },
    [](Records before, const Values &v) {
        QORVSCHEDULE sched = ScheduleOf(v.a);
        std::string line = "15\t2-20/3\t*\t*\t1,3,5\troot\t" + v.a + "\n";
        if (!before.empty() && before.back().kind == "schedule") {
            before.pop_back();
        }
        // The first line holding the command is the command's line.
        auto it = std::find_if(before.begin(), before.end(), [&v](const Record &l) {
            return l.kind == "line" && QLIBCFileLineMatch(l.key.c_str(), v.a.c_str(), 0) != 0;
        });
        if (it != before.end()) {
            *it = {"line", {}, line, {}};
        } else {
            before.push_back({"line", {}, line, {}});
        }
        // The get reads the command up to its first blank.
        size_t start = std::min(v.a.find_first_not_of(' '), v.a.size());
        std::string word = v.a.substr(start, v.a.find(' ', start) - start);
        sched.iRunCount = (20 - 2) / 3 + 1;
        snprintf(sched.szCommand, sizeof(sched.szCommand), "%s", word.c_str());
        before.push_back(ScheduleRecord(sched));
        return before;
    },
};

// --- the network-backup accounts -------------------------------------------

// A name the row writes: one that starts with "#" or ";" would make its
// secrets line a comment, which the line readers pass over; such names are
// left out here.
std::string AccountOf(const std::string &text)
{
    return !text.empty() && (text[0] == '#' || text[0] == ';') ? "n" + text : text;
}

// The daemon's name of an account.
std::string RsyncName(const std::string &name)
{
    return name == "admin" ? "root" : name;
}

// The accounts the daemon's list names, the secret the get reads for each,
// and the one it reads for the account written.
Records NetBkpRead()
{
    Records records;
    char szLine[4096] = {};
    std::vector<std::string> names = {RsyncName(AccountOf(g_values.a))};
    if (QLIBCFileGetLine(QORV_NETBKP_CONF_FILE, "auth users =", szLine, sizeof(szLine), 0) > 0) {
        std::string list = szLine;
        list = list.substr(list.find('=') + 1);
        list.erase(0, list.find_first_not_of(" "));
        while (!list.empty() && strchr(" \n", list.back())) {
            list.pop_back();
        }
        for (size_t pos = 0; !list.empty();) {
            size_t comma = list.find(',', pos);
            std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            records.push_back({"user", {}, item, {}});
            names.push_back(item);
            if (comma == std::string::npos) {
                break;
            }
            pos = comma + 1;
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string &name : names) {
        char szSecret[1024] = {};
        if (!name.empty() && QORVNetBackupGetServerPasswd(name.c_str(), szSecret, sizeof(szSecret)) == 0) {
            records.push_back({"secret", {}, name, szSecret});
        }
    }
    return Sorted(records);
}

const Row kNetBkpAccountAdd = {
    "network-backup account add",
    QORV_NETBKP_SECRETS_FILE,
    [] {
        Write(QORV_NETBKP_CONF_FILE, "uid = root\nauth users = alice,root\nsecrets file = /etc/rsyncd.secrets\n");
        Write(QORV_NETBKP_SECRETS_FILE, "alice:pa\nroot:pr\n");
    },
    [](const Values &v) {
        return QORVNetBackupSetServerPasswd(nullptr, AccountOf(v.a).c_str(), v.c.c_str(), QORV_NETBKP_ACCOUNT_ADD);
    },
    NetBkpRead,
    [](const Values &v) {
        return v.a.empty() || v.a.find_first_of(",: ") != std::string::npos || CommandBad(v.a) ||
               (!v.c.empty() && CommandBad(v.c));
    },
    [](Records before, const Values &v) {
        std::string name = RsyncName(AccountOf(v.a));
        bool blListed = std::any_of(before.begin(), before.end(), [&name](const Record &r) {
            return r.kind == "user" && QLIBCUnicodeUTF8StrCaseCmp(r.key.c_str(), name.c_str()) == 0;
        });
        if (!blListed) {
            before.push_back({"user", {}, name, {}});
        }
        return Put(before, {"secret", {}, name, v.c});
    },
    QORV_NETBKP_CONF_FILE,
};

const Row *const kRows[] = {&kKeyValueSet, &kSectionSet,  &kLineAdd,         &kLineSet,        &kLayerSet,
                            &kBackupNet,   &kBackupS3,    &kBackupLocal,     &kTimeMachineSet, &kExportsSet,
                            &kDenyAdd,     &kScheduleSet, &kNetBkpAccountAdd};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    mkdir("/tmp/hv", 0755);
    mkdir("/etc/space", 0755);
    mkdir("/tmp/lock", 0755);
    // The backup sets' host identifier needs a host name and a listed first
    // interface.
    sethostname("store", 5);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct ifreq ifr = {};
    strcpy(ifr.ifr_name, "eth0");
    if (ioctl(fd, SIOCGIFFLAGS, &ifr) == 0) {
        ifr.ifr_flags |= IFF_UP;
        ioctl(fd, SIOCSIFFLAGS, &ifr);
    }
    close(fd);
    mkdir("/etc/sysconfig", 0755);
    mkdir("/etc/sysconfig/network-scripts", 0755);
    Write("/etc/sysconfig/network-scripts/ifcfg-eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const Row &row = *kRows[data[0] % (sizeof(kRows) / sizeof(kRows[0]))];
    std::vector<std::string> parts = SplitFiles(data + 1, size - 1, 3);
    // Within what the files' readers take in one piece (a line of the line
    // reader, a layer line, a set name).
    Values v{parts[0].substr(0, 190), parts[1].substr(0, 300), parts[2].substr(0, 300)};

    g_values = v;
    row.layOut();
    const std::string before = Read(row.szFile);
    const std::string otherBefore = row.szOther ? Read(row.szOther) : std::string();
    const Records recordsBefore = row.read();
    int ret = row.write(v);
    const std::string after = Read(row.szFile);
    const bool blUnchanged = after == before && (!row.szOther || Read(row.szOther) == otherBefore);
    if (row.mustRefuse(v)) {
        Check(ret < 0, (std::string(row.szName) + ": a value that would end its line is refused").c_str());
        Check(blUnchanged, (std::string(row.szName) + ": a refused write leaves the files as they were").c_str());
    } else if (ret < 0 && blUnchanged) {
        // Refused for another reason (a taken set name, a host that would
        // end its entry): nothing changed.
    } else {
        Check(row.read() == row.expect(recordsBefore, v),
              (std::string(row.szName) + ": the records held before and the one written").c_str());
    }
    return 0;
}
