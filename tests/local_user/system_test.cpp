// The system and storage names in "/tmp" against what a local user plants
// there first: the SMS time files, the layer lock and layer file, the space
// folder and its locks, the hot-plug tables, the progress files, the HA and
// snapshot-origin markers and the log export. Then the secrets: the push
// registration's fields stay off the transfer tool's command line, and the
// PPPoE secrets file is private whatever mode an older file had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_http.h"
#include "fixture_log.h"
#include "fixture_notify.h"
#include "fixture_plant.h"
#include "qorv_disk.h"
#include "qorv_fs.h"
#include "qorv_ha.h"
#include "qorv_log.h"
#include "qorv_mountvol.h"
#include "qorv_net.h"
#include "qorv_push.h"
#include "qorv_sms.h"
#include "qorv_snaporigin.h"
#include "qorv_space.h"
#include "qorv_spacebuild.h"
#include "qorv_spacelock.h"
#include "qorv_usb.h"
#include "qorv_vspace.h"

namespace
{

using fixture::Plant;

// What a planted name must never hand back: root's bytes or the user's.
bool HoldsPlantedBytes(const std::string &text)
{
    // A hit anywhere in the text counts, so a copy that wraps planted content in other lines still
    // matches either root's marker phrase or fixture::kUserBytes.
    return text.find("root's own bytes") != std::string::npos || text.find(fixture::kUserBytes) != std::string::npos;
}

// A reader that reports success must not have believed a planted name.
std::string NothingBelieved(Plant, bool succeeded)
{
    // An empty string is the passing verdict and any other text is the failure message. The Plant
    // kind is ignored, so one rule covers every plant: a reader that reports success has accepted
    // the planted name.
    return succeeded ? "a planted name was believed" : "";
}

// A reader of a fixed name in /tmp, and what it reports on success.
struct Reader {
    // Label of the function under test, copied into PlantCase::writer.
    const char *szWriter;
    // The fixed path where each kind of plant is placed.
    const char *szName;
    // Runs the reader once. True means it reported success, which NothingBelieved turns into a
    // failure.
    std::function<bool()> call;
};

// Every kind of plant at each reader's name: nothing planted is believed.
void RunReaders(const std::vector<Reader> &readers)
{
    // Each reader becomes its own PlantCase, run in the order given, all with the same
    // NothingBelieved check.
    for (const Reader &r : readers) {
        fixture::PlantCase c;
        c.writer = r.szWriter;
        c.name = r.szName;
        // The readers only read, so no case expects a file of root's to be left at the name.
        c.leavesRootFile = false;
        c.call = r.call;
        c.check = NothingBelieved;
        fixture::RunPlantCase(c);
    }
}

// A folder the local user made first, as a name root later uses.
void UserFolder(const std::string &path)
{
    // Clears whatever is at the path first, so mkdir cannot fail on an existing entry. The lambda
    // maps success to 0 to match the ASSERT_EQ.
    fixture::RemoveTree(path);
    // ASSERT_EQ in a void helper returns only from the helper. The calling test goes on after a
    // failed setup.
    ASSERT_EQ(fixture::AsLocalUser([&] { return mkdir(path.c_str(), 0755) == 0 ? 0 : 1; }), 0);
}

// A file the local user writes, with the content a table would hold.
void UserWrites(const std::string &path, const std::string &text)
{
    // Same clearing as UserFolder. O_EXCL below would otherwise refuse the leftover file.
    fixture::RemoveTree(path);
    ASSERT_EQ(fixture::AsLocalUser([&] {
                  // O_EXCL makes the user create a new file rather than reuse a leftover one. Mode
                  // 0644 leaves it readable by root, and O_CLOEXEC keeps the descriptor out of
                  // exec'd children.
                  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                  // A short write counts as a failure. For example, all 13 bytes of
                  // "sdu=/1/2/3/4\n" must land.
                  bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                  // Closes whenever open succeeded, even after a failed write.
                  if (fd >= 0) {
                      close(fd);
                  }
                  return ok ? 0 : 1;
              }),
              0)
        << path;
}

// Runs the same writer cases for each SMS source, so each source's own time file is planted and
// checked.
TEST(PlantedSystemNames, TheSmsTimeFilesAreWrittenOnlyAsFilesOfRoots)
{
    for (int source : {QORV_SMS_SOURCE_SURVEILLANCE, QORV_SMS_SOURCE_MANAGEMENT}) {
        const std::string name =
            source == QORV_SMS_SOURCE_SURVEILLANCE ? QORV_SMS_LAST_TIME_SURVEILLANCE : QORV_SMS_LAST_TIME_MANAGEMENT;
        fixture::PlantCase check;
        check.writer = "QORVSmsIntervalCheck";
        check.name = name;
        // The first call for a fresh source must return 0, meaning the message is allowed.
        check.call = [source] { return QORVSmsIntervalCheck(1, 5, source) == 0; };
        check.check = [source, name](Plant, bool succeeded) -> std::string {
            if (!succeeded) {
                return "the first message of the source was refused";
            }
            std::string text = fixture::ReadFile(name);
            // strtol reads the leading decimal. The value may lag the clock by at most 60 seconds:
            // at time 1000, anything below 940 fails. Empty text fails before parsing.
            if (text.empty() || strtol(text.c_str(), nullptr, 10) < time(nullptr) - 60) {
                return "the time file holds \"" + text + "\", not the time of the message";
            }
            // The limit keeps working on the new file.
            return QORVSmsIntervalCheck(1, 5, source) == -1 ? "" : "a second message at once was not limited";
        };
        fixture::RunPlantCase(check);

        fixture::PlantCase set;
        set.writer = "SmsILastTimeSet";
        set.name = name;
        // 1234 must be read back as exactly "1234", with no newline.
        set.call = [name] { return SmsILastTimeSet(1234, name.c_str()) == 0; };
        set.check = [name](Plant, bool succeeded) -> std::string {
            // A refused write passes. Only a reported success must leave the exact text.
            return !succeeded || fixture::ReadFile(name) == "1234" ? "" : "the time file does not hold the time";
        };
        fixture::RunPlantCase(set);
    }
}

TEST(PlantedSystemNames, ThePushHeaderFileIsUsedOnlyAsAFileOfRoots)
{
    fixture::PlantCase c;
    c.writer = "get_curl_status";
    c.name = "/tmp/pushservice_header.planted";
    // Captures c by reference so the call sees the name set above. c outlives RunPlantCase.
    c.call = [&c] {
        char *rgszArgv[] = {const_cast<char *>("/bin/echo"), const_cast<char *>("reply"), nullptr};
        char szReply[64];
        // The reply buffer size is passed along with it, so the reply is bounded to 64 bytes.
        return get_curl_status(rgszArgv, c.name.c_str(), szReply, sizeof(szReply)) == 0;
    };
    c.check = NothingBelieved;
    fixture::RunPlantCase(c);
}

TEST(PlantedSystemNames, TheLayerLockAndLayerFileAreOnlyRootsOwn)
{
    // A single layer entry keyed "uuid-a". The get case below looks up this key.
    const std::string kLine = "uuid-a=\"SPACE:/dev/md2,HA:/dev/drbd0,REFERENCE:/volume1\"\n";
    fixture::MakeDirs("/etc/space", 0700);

    fixture::PlantCase lock;
    lock.writer = "QORVVirtualSpaceLayerLock";
    lock.name = VSPACE_LAYER_LOCK_FILE;
    // Unlocks only after a lock that returned 0. A failed lock just reports false.
    lock.call = [] {
        FILE *fp = nullptr;
        if (QORVVirtualSpaceLayerLock(LOCK_EX, &fp) != 0) {
            return false;
        }
        QORVVirtualSpaceLayerUnlock(&fp);
        return true;
    };
    fixture::RunPlantCase(lock);

    fixture::PlantCase write;
    write.writer = "QORVVirtualSpaceLayerOpen (w)";
    write.name = VSPACE_LAYER_FILE;
    // Captures kLine by reference. It lives until the test ends.
    write.call = [&] {
        FILE *fpLock = nullptr;
        FILE *fp = QORVVirtualSpaceLayerOpen(&fpLock, "w");
        // Short-circuits: a null stream skips the write and the close. Success needs open, write
        // and close all to succeed.
        return fp && fputs(kLine.c_str(), fp) >= 0 && QORVVirtualSpaceLayerClose(fp, &fpLock) == 0;
    };
    write.check = [&](Plant, bool succeeded) -> std::string {
        // A reported success must leave exactly kLine, with nothing planted before or after it.
        return !succeeded || fixture::ReadFile(VSPACE_LAYER_FILE) == kLine ? "" : "the layer file lost its line";
    };
    fixture::RunPlantCase(write);

    fixture::PlantCase read;
    read.writer = "QORVVirtualSpaceLayerOpen (r)";
    read.name = VSPACE_LAYER_FILE;
    // read is copied into get and archive below, which inherit its name, this flag and the
    // NothingBelieved check.
    read.leavesRootFile = false;
    read.call = [] {
        FILE *fpLock = nullptr;
        FILE *fp = QORVVirtualSpaceLayerOpen(&fpLock, "r");
        return fp && QORVVirtualSpaceLayerClose(fp, &fpLock) == 0;
    };
    read.check = NothingBelieved;
    fixture::RunPlantCase(read);

    // Only writer and call differ from read.
    fixture::PlantCase get = read;
    get.writer = "QORVVirtualSpaceLayerGet";
    get.call = [] {
        // "uuid-a" is the key in kLine, so an entry is found only if a file holding that line is
        // accepted.
        VSPACE_LAYER_KEY key{};
        key.szUuid = "uuid-a";
        return QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, nullptr, nullptr) == 0;
    };
    fixture::RunPlantCase(get);

    fixture::PlantCase archive = read;
    archive.writer = "QORVVirtualSpaceLayerArchive";
    // Clears the archive so any archive seen afterwards came from this call.
    archive.setUp = [] { unlink(VSPACE_LAYER_ARCHIVE_FILE); };
    archive.call = [] { return QORVVirtualSpaceLayerArchive() == 0; };
    // Success is ignored. The case fails only if an archive exists and holds planted bytes; a
    // missing archive passes.
    archive.check = [](Plant, bool) -> std::string {
        return fixture::Exists(VSPACE_LAYER_ARCHIVE_FILE) &&
                       HoldsPlantedBytes(fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE))
                   ? "the archive copy holds what was planted"
                   : "";
    };
    fixture::RunPlantCase(archive);
}

TEST(PlantedSystemNames, TheSpaceFolderAndItsLocksAreRootsOwn)
{
    fixture::PlantCase folder;
    folder.writer = "QORVSpaceTmpFolderCreate";
    folder.name = SPACE_TMP_DIR;
    folder.leavesRootFile = false;
    folder.call = [] { return QORVSpaceTmpFolderCreate() == 0; };
    // RootFolderChange returns a description of how the folder differs from a root-owned 0755
    // folder. Any non-empty text fails.
    folder.check = [](Plant, bool succeeded) {
        return succeeded ? fixture::RootFolderChange(SPACE_TMP_DIR, 0755) : "";
    };
    fixture::RunPlantCase(folder);

    // Copies folder: same name and leavesRootFile, new call and check.
    fixture::PlantCase lock = folder;
    lock.writer = "QORVSpaceLock";
    lock.call = [] {
        int semId = QORVSpaceLock(SPACE_LOCK_LVM_VG, 10);
        // A negative id means the lock was not taken, so there is nothing to unlock.
        if (semId < 0) {
            return false;
        }
        QORVSpaceUnlock(semId);
        return true;
    };
    lock.check = [](Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "";
        }
        std::string change =
            fixture::RootFolderChange(SPACE_TMP_DIR, 0755) + fixture::RootFolderChange(SPACE_LOCK_DIR, 0755);
        struct stat st;
        const char *szLockFile = SpaceLockPathGet(SPACE_LOCK_LVM_VG);
        // lstat does not follow a link, so a symlink at the lock path fails here. The entry must
        // be a regular file with uid 0.
        if (lstat(szLockFile, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0) {
            change += std::string(szLockFile) + " is no file of root's";
        }
        return change;
    };
    fixture::RunPlantCase(lock);

    // With a folder of the user's at "/tmp/space" (made before root made
    // its own), the map in it is read only as a file of root's own.
    fixture::PlantCase map;
    map.writer = "QORVSpaceMapFileParse";
    map.name = SPACE_MAP_FILE;
    map.leavesRootFile = false;
    // The user's folder is made before each plant, so root finds /tmp/space already taken by
    // another owner.
    map.setUp = [] { UserFolder(SPACE_TMP_DIR); };
    map.call = [] {
        SPACE_INFO *pList = nullptr;
        int ret = QORVSpaceMapFileParse(SPACE_MAP_FILE, &pList);
        // Freed whatever the result. pList starts as nullptr.
        QORVSpaceInfoFree(pList);
        // Any non-negative result means the map was parsed, which counts as belief.
        return ret >= 0;
    };
    map.check = NothingBelieved;
    fixture::RunPlantCase(map);
    // Removes the user's folder so later tests do not start under it.
    fixture::RemoveTree(SPACE_TMP_DIR);
}

TEST(PlantedSystemNames, TheSpaceFolderOfAnotherUserHoldsNoTaskAndNoMap)
{
    // A task file in a "/tmp/space" the user made, naming a live process.
    UserFolder(SPACE_TMP_DIR);
    // The pid of this test names a live process. For example, pid 4321 gives
    // /tmp/space/space_building_4321_1.
    std::string task = std::string(SPACE_TMP_DIR) + "/space_building_" + std::to_string(getpid()) + "_1";
    UserWrites(task, "pid=" + std::to_string(getpid()) + "\npath=/volume9\nspace_type=1\nbuild_task=1\n");
    SPACE_BUILD_TASK *pTasks = nullptr;
    // The call itself succeeds with 0 but yields no task list.
    EXPECT_EQ(QORVSpaceBuildFileGet(&pTasks), 0);
    EXPECT_EQ(pTasks, nullptr) << "a task of the user's folder was believed";
    QORVSpaceBuildFileObjectFree(pTasks);
    EXPECT_TRUE(fixture::SyslogHas("Refused /tmp/space: not a folder of root's own"));
    // Refusing the folder leaves its contents untouched.
    EXPECT_TRUE(fixture::Exists(task)) << "nothing in the user's folder is removed";

    // A hard link to an older map of root's is not the map.
    fixture::RemoveTree(SPACE_TMP_DIR);
    // From here /tmp/space is root's own, so only the map file itself is in question.
    ASSERT_EQ(QORVSpaceTmpFolderCreate(), 0);
    fixture::WriteFile("/tmp/space-old.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n</spaces>\n", 0644);
    // The link makes the map name share an inode with another root-owned name. Ownership alone
    // cannot tell them apart, yet the parse must return -1.
    ASSERT_EQ(link("/tmp/space-old.xml", SPACE_MAP_FILE), 0);
    SPACE_INFO *pList = nullptr;
    EXPECT_EQ(QORVSpaceMapFileParse(SPACE_MAP_FILE, &pList), -1);
    QORVSpaceInfoFree(pList);
    // Both names of the inode are removed.
    unlink(SPACE_MAP_FILE);
    unlink("/tmp/space-old.xml");
}

TEST(PlantedSystemNames, TheHotPlugTablesAreBelievedOnlyAsFilesOfRoots)
{
    fixture::Disk reader = fixture::UsbDisk("sdu");
    // A real USB disk sdu on host 1 gives each reader something to find, so a reported success can
    // only come from the planted table.
    reader.host = 1;
    fixture::AddDisk(reader);
    RunReaders({
        {"QORVUSBDevEnum", "/tmp/usbtab",
         [] {
             int cbNeeded = 0;
             // With no buffer, a positive return is taken as devices found.
             return QORVUSBDevEnum(QORV_USB_KIND_DISK | QORV_USB_KIND_PRINTER, nullptr, 0, &cbNeeded) > 0;
         }},
        {"QORVSATADevEnum", "/tmp/satatab", [] { return QORVSATADevEnum() == 1; }},
        {"QORVUSBIsCardReader", "/tmp/cardreader", [] { return QORVUSBIsCardReader("sdu") == 1; }},
        {"QORVUSBIGetNumByName", "/tmp/usbtab",
         [] {
             int nBus = 0, nDev = 0;
             return QORVUSBIGetNumByName("sdu", &nBus, &nDev) == 0;
         }},
        {"QORVDiskDevGetPostfixNumber", "/tmp/usbguidtab",
         [] {
             int n = 0;
             return QORVDiskDevGetPostfixNumber("sdu", &n, DISK_PORT_USB) == 0;
         }},
        {"QORVDiskDevGetPostfixNumber", "/tmp/esataguidtab",
         [] {
             int n = 0;
             return QORVDiskDevGetPostfixNumber("sdu", &n, DISK_PORT_ESATA) == 0;
         }},
        {"MountVolUSBDiskStatusGet", "/tmp/usbdiskapplying", [] { return MountVolUSBDiskStatusGet("sdu") == 1; }},
    });
}

TEST(PlantedSystemNames, TablesAndProgressTheUserWroteAreNotBelieved)
{
    fixture::Disk reader = fixture::UsbDisk("sdu");
    reader.host = 1;
    fixture::AddDisk(reader);
    // Each file is a well-formed entry for sdu, so only the file's owner can make the readers
    // reject it.
    UserWrites("/tmp/usbtab", "sdu=/1/2/3/4\n");
    UserWrites("/tmp/satatab", "sdu\n");
    UserWrites("/tmp/cardreader", "/devices/platform/usb-storage/host1\n");
    UserWrites("/tmp/usbguidtab", "sdu=0123456789\n");
    UserWrites("/tmp/usbdiskapplying", "sdu=\"formatting\"\n");
    UserWrites("/tmp/mkfs.progress.md9", "5/10\n");
    UserWrites("/tmp/qorvdd.sdu", "1048576/2097152\n");

    int cbNeeded = 0;
    // Zero devices: the user's usbtab entry was not counted.
    EXPECT_EQ(QORVUSBDevEnum(QORV_USB_KIND_DISK, nullptr, 0, &cbNeeded), 0);
    EXPECT_EQ(QORVSATADevEnum(), 0);
    EXPECT_EQ(QORVUSBIsCardReader("sdu"), 0);
    int nBus = 0, nDev = 0;
    EXPECT_EQ(QORVUSBIGetNumByName("sdu", &nBus, &nDev), -1);
    int nNumber = 0;
    EXPECT_EQ(QORVDiskDevGetPostfixNumber("sdu", &nNumber, DISK_PORT_USB), -1);
    // 0, not the 1 a believed "formatting" entry would give.
    EXPECT_EQ(MountVolUSBDiskStatusGet("sdu"), 0) << "a table that cannot be believed cannot be read";
    uint64_t ullDone = 0, ullTotal = 0;
    // Fails, and the total stays at its starting 0.
    EXPECT_EQ(QORVFSMkfsStatusGet("/dev/md9", &ullDone, &ullTotal), -1);
    EXPECT_EQ(ullTotal, 0u);
    // Preset to 7 so that a value still at 7 shows the failing call copied nothing from the user's
    // file.
    ullDone = 7;
    ullTotal = 7;
    EXPECT_EQ(QORVDiskDdProgressGet("/dev/sdu", &ullDone, &ullTotal), -1);
    EXPECT_EQ(ullTotal, 7u) << "the user's progress was believed";
    // The refusal is logged with the file's name.
    EXPECT_TRUE(fixture::SyslogHas("Refused /tmp/usbtab: not a file of root's own"));
    // Removes all seven user files, since each name is fixed and shared with later tests.
    for (const char *szName : {"/tmp/usbtab", "/tmp/satatab", "/tmp/cardreader", "/tmp/usbguidtab",
                               "/tmp/usbdiskapplying", "/tmp/mkfs.progress.md9", "/tmp/qorvdd.sdu"}) {
        unlink(szName);
    }
}

TEST(PlantedSystemNames, TheProgressFilesAreBelievedOnlyAsFilesOfRoots)
{
    RunReaders({
        {"QORVFSMkfsStatusGet", "/tmp/mkfs.progress.md9",
         [] {
             uint64_t ullDone = 0, ullTotal = 0;
             // /dev/md9 pairs with the planted /tmp/mkfs.progress.md9, as /dev/sdu does with
             // /tmp/qorvdd.sdu below.
             return QORVFSMkfsStatusGet("/dev/md9", &ullDone, &ullTotal) == 0;
         }},
        {"QORVDiskDdProgressGet", "/tmp/qorvdd.sdu",
         [] {
             uint64_t ullDone = 0, ullTotal = 0;
             return QORVDiskDdProgressGet("/dev/sdu", &ullDone, &ullTotal) == 0;
         }},
    });
}

TEST(PlantedSystemNames, TheLayerMarkersCountOnlyAsFilesOfRoots)
{
    fixture::LayOut(fixture::Appliance());

    fixture::PlantCase running;
    running.writer = "QORVHAIsRunning";
    running.name = HA_RUNNING_MARKER;
    running.leavesRootFile = false;
    // With the not-running marker gone, only the planted running marker could make the call return
    // 1.
    running.setUp = [] { unlink(HA_NOT_RUNNING_MARKER); };
    running.call = [] { return QORVHAIsRunning() == 1; };
    running.check = NothingBelieved;
    fixture::RunPlantCase(running);

    fixture::PlantCase notRunning;
    notRunning.writer = "QORVHAIsRunning";
    notRunning.name = HA_NOT_RUNNING_MARKER;
    // The reverse case: with the running marker gone, 0 is the expected answer.
    notRunning.setUp = [] { unlink(HA_RUNNING_MARKER); };
    notRunning.call = [] { return QORVHAIsRunning() == 0; };
    fixture::RunPlantCase(notRunning);

    fixture::PlantCase origin;
    origin.writer = "SnapshotOriginModuleInit";
    origin.name = SNAPSHOT_ORIGIN_INIT_MARKER;
    // A stale origin node that the init sweep must remove.
    origin.setUp = [] { fixture::WriteFile("/dev/mapper/vol9-origin", ""); };
    origin.call = [] { return SnapshotOriginModuleInit() == 0; };
    // Success is ignored. The node must be gone after the call, whatever was planted as the
    // marker.
    origin.check = [](Plant, bool) -> std::string {
        return fixture::Exists("/dev/mapper/vol9-origin") ? "a planted marker stopped the sweep of stale origin nodes"
                                                          : "";
    };
    fixture::RunPlantCase(origin);
}

TEST(PlantedSystemNames, TheLogExportIsWrittenOnlyAsAFileOfRoots)
{
    // Registers "enu" text for event 11300005, with @1 and @2 as placeholders.
    fixture::EventTexts("enu", {{"11300000", {{"11300005", "Volume @1 on @2 is full"}}}});
    fixture::WriteFile("/etc/qorvlog.conf", "");
    // 0x11300005 matches the registered key. "volume1" and "DS-1" fill @1 and @2.
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_WARN, 0x11300005, "volume1", "DS-1", "", ""), 0);

    fixture::PlantCase c;
    c.writer = "QORVLogExport";
    c.name = "/tmp/qorv.log.export";
    // c.name is both the export target and the planted path.
    c.call = [&c] { return QORVLogExport(QORV_LOG_SYSTEM, c.name.c_str(), "enu") == 0; };
    c.check = [&c](Plant, bool succeeded) -> std::string {
        // The export must render the template, for example "Volume volume1 on DS-1 is full".
        return !succeeded || fixture::ReadFile(c.name).find("Volume volume1 on DS-1 is full") != std::string::npos
                   ? ""
                   : "the export lacks the log's line";
    };
    fixture::RunPlantCase(c);
}

// The device token and the serial number it is made from are what the push
// service knows the unit by: no tool the registration runs may show them
// in its arguments, which every user reads in /proc/<pid>/cmdline.
TEST(PlantedSystemSecrets, ThePushRegistrationKeepsTokenAndSerialOffTheCommandLines)
{
    // The first server answers 200 with a success body. The second answers 500 with an empty body.
    fixture::HttpServer one(200, "{\"success\":true}\n"), two(500, "");
    fixture::Appliance a;
    a.info.emplace("unique", a.unique);
    // Each server gets its own path suffix, so requests can be told apart.
    a.defaultsInfo["pushservice_server_1"] = one.Url() + "one/";
    a.defaultsInfo["pushservice_server_2"] = two.Url() + "two/";
    fixture::LayOut(a);
    // The real tools, behind recorders of their arguments.
    fixture::FakeTool(QORV_PUSH_CURL, "", 0, "exec /usr/bin/curl \"$@\"");
    fixture::FakeTool(QORV_PUSH_OPENSSL, "", 0, "exec /usr/bin/openssl \"$@\"");

    char szReply[4096];
    ASSERT_EQ(QORVPushserviceUpdateKxInfo(szReply, sizeof(szReply)), 0);
    // The token and serial the laid-out appliance yields. The form check below expects them.
    const std::string kToken = "1ff6f45d8933ec8c6328d6262f4a6572", kSerial = "1130LWN000";
    // Only server one's requests are examined.
    auto requests = one.Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    fixture::Fields fields = requests[0].FormFields();
    EXPECT_EQ(fixture::Field(fields, "kx_token"), kToken) << "the service still gets the token";
    EXPECT_EQ(fixture::Field(fields, "kx_sn"), kSerial);
    auto calls = fixture::ToolCalls(QORV_PUSH_CURL);
    ASSERT_FALSE(calls.empty());
    auto digests = fixture::ToolCalls(QORV_PUSH_OPENSSL);
    // Appends the openssl calls to the curl calls so one loop checks both tools.
    calls.insert(calls.end(), digests.begin(), digests.end());
    for (const auto &call : calls) {
        for (const std::string &arg : call) {
            // A substring search also catches the secret inside a longer argument such as
            // key=value.
            EXPECT_EQ(arg.find(kToken), std::string::npos) << "a tool's argument holds the token: " << arg;
            EXPECT_EQ(arg.find(kSerial), std::string::npos) << "a tool's argument holds the serial: " << arg;
        }
    }
}

TEST(PlantedSystemSecrets, ThePPPoESecretsFileIsPrivateWhateverTheOldMode)
{
    fixture::LayOut(fixture::Appliance());
    fixture::WriteFile("/etc/ppp/pppoe.conf", "ETH=eth0\nUSER=old\n");
    // The old secrets file is world-readable at 0644.
    fixture::WriteFile("/etc/ppp/pap-secrets", "old\t*\told-password\n", 0644);
    PPPoEConf conf{};
    snprintf(conf.szEth, sizeof(conf.szEth), "eth0");
    snprintf(conf.szUser, sizeof(conf.szUser), "isp");
    snprintf(conf.szPassword, sizeof(conf.szPassword), "secret");
    // Writing new settings must also tighten the existing file's mode.
    ASSERT_EQ(QORVServicePPPoESet(conf), 0);
    struct stat st;
    ASSERT_EQ(stat("/etc/ppp/pap-secrets", &st), 0);
    // The 07777 mask includes the setuid, setgid and sticky bits, so the mode must be exactly
    // 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Mode bits aside, the local user must not be able to read the file.
    EXPECT_EQ(fixture::ReadAsLocalUser("/etc/ppp/pap-secrets"), std::nullopt);
}

} // namespace
