// The core library's names in "/tmp" and in folders of other users against
// what a local user plants there: the lock folder, the configuration files
// read and written through the file family, and the process lookup's work
// file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_plant.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_snaporigin.h"
#include "qorv_usbcopy.h"
#include "updater.h"

namespace
{

using fixture::Plant;

constexpr const char *kLockDir = "/tmp/lock";

// The names in a folder, "." and ".." aside.
std::vector<std::string> Names(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    return names;
}

// Takes one lock and gives it back: the way every writer that locks starts.
bool TakeAndGiveBackALock()
{
    if (QLIBCFileLock(QLIB_LOCK_PW | 6, 0) != 0) {
        return false;
    }
    return QLIBCFileUnlock(QLIB_LOCK_PW) == 0;
}

TEST(PlantedCoreNames, TheLockFolderIsOnlyAFolderOfRootsOwn)
{
    fixture::PlantCase c;
    c.writer = "QLIBCFileLock";
    c.name = kLockDir;
    c.call = TakeAndGiveBackALock;
    c.leavesRootFile = false; // a folder, checked below
    c.check = [](Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "no lock could be taken";
        }
        std::string change = fixture::RootFolderChange(kLockDir, 0755);
        std::vector<std::string> names = Names(kLockDir);
        if (names.size() != 28) {
            change += "; the lock folder holds " + std::to_string(names.size()) + " names, not the 28 lock files";
        }
        for (const std::string &name : names) {
            struct stat st;
            std::string path = std::string(kLockDir) + "/" + name;
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0) {
                change += "; " + path + " is no lock file of root's";
            }
        }
        return change;
    };
    fixture::RunPlantCase(c);
}

TEST(PlantedCoreNames, ALinkToAFolderOfRootsGetsNoLockFiles)
{
    const std::string target = "/etc/qorv.lock-target";
    fixture::RemoveTree(kLockDir);
    fixture::MakeDirs(target, 0700);
    ASSERT_EQ(fixture::AsLocalUser([&] { return symlink(target.c_str(), kLockDir) == 0 ? 0 : 1; }), 0);

    EXPECT_TRUE(TakeAndGiveBackALock());
    EXPECT_TRUE(Names(target).empty()) << "lock files were made in the folder the planted link names";
    EXPECT_EQ(fixture::RootFolderChange(kLockDir, 0755), "");
}

TEST(PlantedCoreNames, AFolderOfTheUsersThatHoldsSomethingStopsTheLockWithALogLine)
{
    fixture::RemoveTree(kLockDir);
    ASSERT_EQ(fixture::AsLocalUser([] {
                  return mkdir(kLockDir, 0755) == 0 && symlink("/etc/shadow", "/tmp/lock/lock_pw") == 0 ? 0 : 1;
              }),
              0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileLock(QLIB_LOCK_PW | 6, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_LOCK_FOLDER);
    EXPECT_TRUE(fixture::SyslogHas("the lock folder /tmp/lock cannot be made a folder of root's own"));
    EXPECT_EQ(Names(kLockDir), std::vector<std::string>{"lock_pw"}) << "lock files were made in the user's folder";
}

// A string hash of one pair, for the writers that take one.
struct OnePair {
    SzHashOwner hash{QLIBCSzHashAlloc(1024)};
    OnePair(const char *szKey, const char *szValue) { QLIBCSzHashSetValue(&hash.p, szKey, szValue); }
};

// Writers of the configuration-file family on a name in "/tmp": whatever
// was planted, the call succeeds and leaves a file of root's that holds
// only what was written, as though no file had stood there.
struct WriterRow {
    const char *writer;
    std::string name;
    std::function<bool()> call;
    std::string expected;
};

TEST(PlantedCoreNames, ConfigurationWritersReplaceWhatWasPlanted)
{
    const WriterRow rows[] = {
        {"QLIBCFileSetKeyValue", SZF_UPDATE_MESSAGE,
         [] { return QLIBCFileSetKeyValue(SZF_UPDATE_MESSAGE, SZK_EXTRAMSG, "hello", SZ_MESSAGE_FORMAT) == 1; },
         "extramsg=\"hello\"\n"},
        {"QLIBCFileAddLine at the end", "/tmp/qorv.lines",
         [] { return QLIBCFileAddLine("/tmp/qorv.lines", nullptr, "line", QLIB_LINE_AFTER) == 1; }, "line\n"},
        {"QLIBCFileAddLine at the top", "/tmp/qorv.lines",
         [] { return QLIBCFileAddLine("/tmp/qorv.lines", nullptr, "line", 0) == 1; }, "line\n"},
        {"QLIBCFileSetLine", "/tmp/qorv.lines",
         [] { return QLIBCFileSetLine("/tmp/qorv.lines", "root", "line", 0) == 1; }, "line\n"},
        {"QLIBCFileSetKeys", "/tmp/qorv.keys",
         [] {
             OnePair set("k", "v");
             return QLIBCFileSetKeys("/tmp/qorv.keys", set.hash.p, nullptr, nullptr) == 1;
         },
         "k=v\n"},
        {"QLIBCFileAddSection", "/tmp/qorv.sections",
         [] {
             OnePair pairs("k", "v");
             return QLIBCFileAddSection("/tmp/qorv.sections", "s", pairs.hash.p, nullptr) == 1;
         },
         "\n[s]\nk=v\n"},
        {"QLIBCFileTouch", SNAPSHOT_ORIGIN_INIT_MARKER, [] { return QLIBCFileTouch(SNAPSHOT_ORIGIN_INIT_MARKER) == 0; },
         ""},
    };
    for (const WriterRow &row : rows) {
        fixture::PlantCase c;
        c.writer = row.writer;
        c.name = row.name;
        c.call = row.call;
        c.check = [&row](Plant, bool succeeded) -> std::string {
            if (!succeeded) {
                return std::string(row.writer) + " failed";
            }
            std::string text = fixture::ReadFile(row.name);
            return text == row.expected ? "" : row.name + " holds \"" + text + "\", not \"" + row.expected + "\"";
        };
        fixture::RunPlantCase(c);
    }
}

// Readers, and writers that only change a file that is there: a planted
// name is refused unread, with a log line and the open failure code, and
// left as it stands.
struct RefusalRow {
    const char *writer;
    std::function<int()> call; // the call's result
    int code;                  // the error code it leaves
};

TEST(PlantedCoreNames, ReadersAndEditorsRefuseWhatWasPlanted)
{
    const char *kFile = QORV_USBCOPY_APPLYING_FILE;
    auto read = [](const char *szFile) {
        char szValue[256];
        return QLIBCFileGetKeyValue(szFile, "root's own bytes of", szValue, sizeof(szValue), 0);
    };
    const RefusalRow rows[] = {
        {"QLIBCFileGetKeyValue", [&] { return read(kFile); }, ERR_OPEN},
        {"QLIBCFileGetPair",
         [&] {
             SzHashOwner hash(QLIBCSzHashAlloc(1024));
             return QLIBCFileGetPair(kFile, &hash.p);
         },
         ERR_OPEN},
        {"QLIBCFileGetLine",
         [&] {
             char szLine[256];
             return QLIBCFileGetLine(kFile, "root", szLine, sizeof(szLine), 0);
         },
         ERR_OPEN},
        {"QLIBCFileReadLines",
         [&] {
             SzListOwner list(QLIBCSzListAlloc(1024));
             return QLIBCFileReadLines(kFile, &list.p);
         },
         ERR_OPEN},
        {"QLIBCFileEnumSection",
         [&] {
             SzListOwner list(QLIBCSzListAlloc(1024));
             return QLIBCFileEnumSection(kFile, &list.p);
         },
         ERR_OPEN},
        {"QLIBCFileReplaceSubStr", [&] { return QLIBCFileReplaceSubStr(kFile, "root", "user"); }, ERR_OPEN},
        {"QLIBCFileRemoveSection", [&] { return QLIBCFileRemoveSection(kFile, "s"); }, ERR_OPEN},
        // Left as it was: a file that cannot be opened is no failure of its own.
        {"QLIBCFileRemoveKey", [&] { return QLIBCFileRemoveKey(kFile, "root's own bytes of"); }, ERR_DB_END},
    };
    for (const RefusalRow &row : rows) {
        fixture::PlantCase c;
        c.writer = row.writer;
        c.name = kFile;
        c.leavesRootFile = false;
        c.call = [&row] {
            QLIBCErrSet(ERR_DB_END, "mark.cpp", 1);
            return row.call() >= 0;
        };
        c.check = [&row](Plant, bool succeeded) -> std::string {
            if (succeeded) {
                return std::string(row.writer) + " used what was planted";
            }
            return QLIBCErrGet() == row.code ? "" : "error code " + std::to_string(QLIBCErrGet());
        };
        fixture::RunPlantCase(c);
    }
}

// A folder another user owns counts as one others may write, even when no
// one else has the right to write it by its mode: its owner may.
TEST(PlantedCoreNames, AFolderOfAnotherUserCountsAsOneOthersMayWrite)
{
    const std::string folder = "/volume1/ushare";
    const std::string name = folder + "/.qorv.conf";
    fixture::PlantCase c;
    c.writer = "QLIBCFileSetKeyValue";
    c.name = name;
    c.setUp = [&] {
        fixture::RemoveTree(folder);
        fixture::MakeDirs(folder, 0755);
        ASSERT_EQ(chown(folder.c_str(), fixture::kLocalUser, fixture::kLocalGroup), 0);
    };
    c.call = [&] { return QLIBCFileSetKeyValue(name.c_str(), "k", "v", nullptr) == 1; };
    c.check = [&](Plant, bool succeeded) -> std::string {
        std::string text = fixture::ReadFile(name);
        return succeeded && text == "k=v\n" ? "" : name + " holds \"" + text + "\"";
    };
    fixture::RunPlantCase(c);
}

// A path through a link another user put in "/tmp" leads nowhere the
// family will read or write.
TEST(PlantedCoreNames, APathThroughALinkInTmpIsRefused)
{
    const std::string target = "/etc/qorv.link-target";
    fixture::RemoveTree(target);
    fixture::MakeDirs(target, 0755);
    fixture::RootFile file = fixture::MakeRootFile(target + "/conf");
    unlink("/tmp/qorv.dir");
    ASSERT_EQ(fixture::AsLocalUser([&] { return symlink(target.c_str(), "/tmp/qorv.dir") == 0 ? 0 : 1; }), 0);

    char szValue[256];
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileGetKeyValue("/tmp/qorv.dir/conf", "k", szValue, sizeof(szValue), 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/qorv.dir/conf", "k", "v", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/qorv.dir/new", "k", "v", nullptr), -1);
    EXPECT_EQ(QLIBCFileTouch("/tmp/qorv.dir/new"), -1);
    EXPECT_TRUE(fixture::SyslogHas("[/tmp/qorv.dir/conf] refused: its path runs through a link"));
    EXPECT_EQ(fixture::RootFileChange(file), "");
    EXPECT_EQ(Names(target), std::vector<std::string>{"conf"}) << "a file was made through the planted link";
}

// The work file of the process lookup is this process's own whatever was
// planted for its id: the list is neither redirected nor stopped.
TEST(PlantedCoreNames, NothingPlantedForItsIdStopsTheProcessLookup)
{
    std::string self = fixture::ReadFile("/proc/self/comm");
    self.pop_back();
    fixture::PlantCase c;
    c.writer = "QLIBCPs";
    c.name = "/tmp/tempQLIBCPs" + std::to_string(getpid());
    c.leavesRootFile = false; // the planted name is not its to touch
    c.call = [&] { return QLIBCPs(self.c_str(), nullptr, 0) == 1; };
    fixture::RunPlantCase(c);

    // Nor a folder of the user's that holds something.
    fixture::RemoveTree(c.name);
    ASSERT_EQ(fixture::AsLocalUser([&] {
                  return mkdir(c.name.c_str(), 0755) == 0 && symlink("/etc/shadow", (c.name + "/x").c_str()) == 0 ? 0
                                                                                                                  : 1;
              }),
              0);
    EXPECT_EQ(QLIBCPs(self.c_str(), nullptr, 0), 1);
}

} // namespace
