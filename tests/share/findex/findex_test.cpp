// File-index requests: queue lines per mode and around the recycle bin,
// paths never queued, the index database made by the real sqlite3, the
// daemon's socket, free space, the media indexer and the support flags.
// The flags are read once per process; ctest gives each case its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_findex.h"

namespace
{

// Builds one share section of the config: name, comment, path and writeable, each line
// tab-indented, with extra appended as given.
std::string Section(const std::string &name, const std::string &path, const std::string &extra = "")
{
    return "[" + name + "]\n\tcomment=" + name + "\n\tpath=" + path + "\n\twriteable=yes\n" + extra;
}

// The queue and database live under the volume's @eaDir, in a folder named after the share, not
// inside the share itself.
const char kQueue[] = "/volume1/@eaDir/photo/QORV@file_index_queue";
const char kDb[] = "/volume1/@eaDir/photo/QORV@.fileindexdb";

// photo has both file and media index, docs and homes have neither, and usb has a file index but
// lies on an external volume. The default flags turn on file-index and photo support; tests pass
// their own map to take support away. The folders include the recycle bin and bob's home
// subfolders for the media cases, and both tools are faked to record calls.
void LayOut(const std::map<std::string, std::string> &flags = {{"supportfileindex", "yes"}, {"supportphoto", "yes"}})
{
    fixture::LayOutShareUnit(fixture::SmbGlobal() +
                                 Section("photo", "/volume1/photo", "\tfileindex=yes\n\tmediaindex=yes\n") +
                                 Section("docs", "/volume1/docs") + Section("homes", "/volume1/homes") +
                                 Section("usb", "/volumeUSB1/usbshare/usb", "\tfileindex=yes\n"),
                             flags);
    for (const char *dir :
         {"/volume1/photo/#recycle", "/volume1/photo/trip", "/volume1/docs", "/volume1/homes/bob/photo",
          "/volume1/homes/bob/music", "/volumeUSB1/usbshare/usb", "/volume1/@eaDir/photo"}) {
        fixture::MakeDirs(dir);
    }
    fixture::FakeTool(QORV_ACL_TOOL);
    fixture::FakeTool(QORV_INDEX_TOOL);
}

// A missing queue reads as empty, so tests that must tell the two apart use Exists.
std::string Queue()
{
    return fixture::Exists(kQueue) ? fixture::ReadFile(kQueue) : "";
}

// Mode 1 writes "a", 2 "d", 4 "N" with the new then the old path, 5 "U", 6 "D", 7 nothing and 8
// "R" with the share root as an empty path. Paths are written relative to /volume1/photo.
TEST(FindexQueue, EachModeQueuesItsLineRelativeToTheShare)
{
    LayOut();
    struct Case {
        const char *path;
        const char *other;
        int mode;
        const char *line;
    } cases[] = {
        {"/volume1/photo/trip/a.jpg", nullptr, 1, "a:trip/a.jpg\n"},
        {"/volume1/photo/trip/a.jpg", nullptr, 2, "d:trip/a.jpg\n"},
        {"/volume1/photo/trip/b.jpg", "/volume1/photo/trip/a.jpg", 4, "N:trip/b.jpg:trip/a.jpg\n"},
        {"/volume1/photo/trip", nullptr, 5, "U:trip\n"},
        {"/volume1/photo/trip", nullptr, 6, "D:trip\n"},
        {"/volume1/photo/trip", nullptr, 7, ""},
        {"/volume1/photo", nullptr, 8, "R:\n"},
        // Into the recycle bin: removed; out of it: back.
        {"/volume1/photo/#recycle/a.jpg", "/volume1/photo/trip/a.jpg", 4, "D:trip/a.jpg\n"},
        {"/volume1/photo/trip/a.jpg", "/volume1/photo/#recycle/a.jpg", 4, "A:trip/a.jpg\n"},
        {"/volume1/photo/trip", "/volume1/photo/#recycle", 4, "A:trip\n"},
        // A name beginning with '.' keeps its first characters.
        {".hidden", nullptr, 1, "a:trip/.hidden\n"},
        {"./c.jpg", nullptr, 1, "a:trip/c.jpg\n"},
    };
    // The working folder is trip, so ".hidden" and "./c.jpg" resolve inside it. The "./" prefix is
    // dropped, but the leading dot of ".hidden" is kept.
    ASSERT_EQ(chdir("/volume1/photo/trip"), 0);
    for (const auto &c : cases) {
        fixture::WriteFile(kQueue, "");
        QORVIndexFindexAdd(c.path, c.other, c.mode);
        EXPECT_EQ(Queue(), c.line) << c.path << " " << c.mode;
        // A queue already holding an "r:" line gets no second full-index line, and neither does
        // one whose .tmp file holds "R:".
        if (c.mode == 8) {
            // A pending full index stays pending.
            fixture::WriteFile(kQueue, "a:x\nr:\n");
            QORVIndexFindexAdd(c.path, nullptr, 8);
            EXPECT_EQ(Queue(), "a:x\nr:\n");
            fixture::WriteFile(kQueue, "");
            fixture::WriteFile(std::string(kQueue) + ".tmp", "R:\n");
            QORVIndexFindexAdd(c.path, nullptr, 8);
            EXPECT_EQ(Queue(), "");
            // The .tmp file is removed so later cases start without it.
            unlink((std::string(kQueue) + ".tmp").c_str());
        }
    }
    // A missing queue is created open to all; lines add up.
    unlink(kQueue);
    QORVIndexFindexAdd("/volume1/photo/trip/a.jpg", nullptr, 1);
    QORVIndexFindexAdd("/volume1/photo/trip/b.jpg", nullptr, 1);
    EXPECT_EQ(Queue(), "a:trip/a.jpg\na:trip/b.jpg\n");
    // The working folder is restored for the tests that follow in this process.
    ASSERT_EQ(chdir("/"), 0);
}

// docs fails with ERR_FINDEX_OFF because it has no file index. The rest fail with
// ERR_BAD_PARAMETER: the external volume, @eaDir, .DS_Store, the index's own files, the recycle
// bin, a rename within it, mode 4 without an old path and a null path.
TEST(FindexQueue, PathsThatAreNeverQueued)
{
    LayOut();
    struct Case {
        const char *path;
        const char *other;
        int mode;
        int code;
    } cases[] = {
        {"/volumeUSB1/usbshare/usb/a.jpg", nullptr, 1, ERR_BAD_PARAMETER},
        {"/volume1/photo/@eaDir/a.jpg@QorvEAStream", nullptr, 1, ERR_BAD_PARAMETER},
        {"/volume1/photo/.DS_Store", nullptr, 1, ERR_BAD_PARAMETER},
        {"/volume1/photo/QORV@.fileindexdb", nullptr, 1, ERR_BAD_PARAMETER},
        {"/volume1/photo/QORV@file_index_queue", nullptr, 1, ERR_BAD_PARAMETER},
        {"/volume1/docs/a.txt", nullptr, 1, ERR_FINDEX_OFF},
        {"/volume1/photo/#recycle", nullptr, 1, ERR_BAD_PARAMETER},
        {"/volume1/photo/#recycle/a", "/volume1/photo/#recycle/b", 4, ERR_BAD_PARAMETER},
        {"/volume1/photo/a", nullptr, 4, ERR_BAD_PARAMETER},
        {nullptr, nullptr, 1, ERR_BAD_PARAMETER},
        // A line feed would forge a request of its own.
        {"/volume1/photo/x\nR:", nullptr, 1, ERR_BAD_PARAMETER},
        {"/volume1/photo/b", "/volume1/photo/x\nd:y", 4, ERR_BAD_PARAMETER},
    };
    for (const auto &c : cases) {
        fixture::WriteFile(kQueue, "");
        QLIBCErrSetCode(0);
        QORVIndexFindexAdd(c.path, c.other, c.mode);
        EXPECT_EQ(Queue(), "") << (c.path ? c.path : "(null)");
        EXPECT_EQ(QLIBCErrGet(), c.code) << (c.path ? c.path : "(null)");
    }
    // Dropping a path with a line feed is logged.
    EXPECT_TRUE(fixture::SyslogHas("Request dropped: a path with a line feed"));
    // A volume with a multi-digit number is accepted, but only with something after its slash.
    EXPECT_EQ(IndexFindexIsIndexablePath("/volume1/a"), 1);
    EXPECT_EQ(IndexFindexIsIndexablePath("/volume1/"), 0);
    EXPECT_EQ(IndexFindexIsIndexablePath("/volume12/"), 0);
    EXPECT_EQ(IndexFindexIsIndexablePath("/volume12/a"), 1);
    // A link in place of the queue is not written through.
    fixture::WriteFile("/volume1/victim", "");
    // The queue is replaced by a link, and the add must leave the link's target empty.
    unlink(kQueue);
    ASSERT_EQ(symlink("/volume1/victim", kQueue), 0);
    QORVIndexFindexAdd("/volume1/photo/a.jpg", nullptr, 1);
    EXPECT_EQ(fixture::ReadFile("/volume1/victim"), "");
}

TEST(FindexQueue, NothingWithoutTheModelsSupport)
{
    // Without file-index support, no queue is created and both share calls fail. Media indexing is
    // still reported as supported, and video is not.
    LayOut({{"supportphoto", "yes"}});
    QLIBCErrSetCode(0);
    QORVIndexFindexAdd("/volume1/photo/a.jpg", nullptr, 1);
    EXPECT_EQ(QLIBCErrGet(), ERR_FINDEX_NOT_SUPPORTED);
    EXPECT_FALSE(fixture::Exists(kQueue));
    EXPECT_EQ(QORVShareFindexSet(1, "photo"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_FINDEX_NOT_SUPPORTED);
    EXPECT_EQ(QORVIndexFindexNotify("photo", 0), -1);
    EXPECT_EQ(IndexMediaIndexSupported(), 1);
    EXPECT_EQ(IndexSupportVideo(), 0);
}

// A daemon stand-in on the socket: answers each of `replies` to one
// request and keeps the requests in "/tmp/requests".
pid_t Daemon(std::vector<int32_t> replies)
{
    // A leftover socket file is removed so bind can succeed.
    unlink(QORV_FINDEX_SOCKET);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, QORV_FINDEX_SOCKET);
    // On failure -1 is returned, which the callers reject with ASSERT_GT.
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 4) != 0) {
        return -1;
    }
    unlink("/tmp/requests");
    // The child serves exactly one connection per reply, in order, then exits. Each request is
    // read until 500 bytes or until the client closes, appended raw, and answered with the reply
    // as a native int32.
    pid_t pid = fork();
    if (pid == 0) {
        for (int32_t reply : replies) {
            int c = accept(fd, nullptr, nullptr);
            char request[500];
            size_t got = 0;
            ssize_t n;
            while (got < sizeof(request) && (n = read(c, request + got, sizeof(request) - got)) > 0) {
                got += static_cast<size_t>(n);
            }
            int out = open("/tmp/requests", O_WRONLY | O_APPEND | O_CREAT, 0600);
            write(out, request, got);
            close(out);
            write(c, &reply, sizeof(reply));
            close(c);
        }
        _exit(0);
    }
    // The parent drops its copy of the listening socket; the child keeps listening.
    close(fd);
    return pid;
}

TEST(FindexDaemon, RequestsOfFiveHundredBytesAndTheReply)
{
    LayOut();
    // The replies answer the three notifies in order: 0 gives 0, -1 gives -1, and 5 still gives 0.
    pid_t pid = Daemon({0, -1, 5});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(QORVIndexFindexNotify("photo", 0), 0);
    EXPECT_EQ(QORVIndexFindexNotify("photo", 1), -1);
    std::string longName(600, 'n');
    EXPECT_EQ(QORVIndexFindexNotify(longName.c_str(), 0), 0);
    int status;
    waitpid(pid, &status, 0);
    std::string requests = fixture::ReadFile("/tmp/requests");
    // Three requests of 500 bytes each; each begins with a native int32 operation, followed by the
    // share name.
    ASSERT_EQ(requests.size(), 1500u);
    int32_t op;
    // The second request starts at 500, and its operation is 1.
    memcpy(&op, requests.data() + 500, 4);
    EXPECT_EQ(op, 1);
    EXPECT_EQ(requests.substr(4, 6), std::string("photo\0", 6));
    // The third request's name starts at 1004: the 600-character name is cut to 492 bytes, and
    // four zero bytes end the request at 1500.
    EXPECT_EQ(requests.substr(1004, 492), std::string(492, 'n'));
    EXPECT_EQ(requests.substr(1496, 4), std::string(4, '\0'));
    // Nobody listening.
    unlink(QORV_FINDEX_SOCKET);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVIndexFindexNotify("photo", 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
}

// Runs the sqlite3 command line through the shell, with the database in single quotes and the SQL
// in double quotes, so the SQL passed in uses single quotes only. Standard output and errors go to
// /tmp/sqlite.out, whose content is returned.
std::string Sqlite(const std::string &db, const std::string &sql)
{
    std::string out = "/tmp/sqlite.out";
    std::string cmd = "/usr/bin/sqlite3 '" + db + "' \"" + sql + "\" > " + out + " 2>&1";
    system(cmd.c_str());
    return fixture::ReadFile(out);
}

TEST(FindexDatabase, SqliteBuildsTheDatabaseAndTheDaemonIsTold)
{
    LayOut();
    fixture::MakeDirs("/usr/qorv/bin");
    unlink(QORV_FINDEX_SQLITE);
    // The index's sqlite3 path is made a link to the real sqlite3, so the database is built from
    // the template for real.
    ASSERT_EQ(symlink("/usr/bin/sqlite3", QORV_FINDEX_SQLITE), 0);
    fixture::WriteFile(QORV_FINDEX_SQL_TEMPLATE, "CREATE TABLE files (path TEXT PRIMARY KEY, size INTEGER);\n");
    // The whole @eaDir is removed, so enabling must create the share's folder itself.
    fixture::RemoveTree("/volume1/@eaDir");
    // Two replies: enabling and disabling each send one request.
    pid_t pid = Daemon({0, 0});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(QORVShareFindexSet(1, "photo"), 0);
    EXPECT_EQ(Sqlite(kDb, "SELECT name FROM sqlite_master WHERE type='table';"), "files\n");
    struct stat st;
    ASSERT_EQ(stat(kDb, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // Enabling queues a full reindex.
    EXPECT_EQ(Queue(), "R:\n");
    // Dropping tells the daemon first and removes all four files.
    fixture::WriteFile(std::string(kQueue) + ".tmp", "a:x\n");
    fixture::WriteFile(std::string(kDb) + "-journal", "");
    EXPECT_EQ(QORVShareFindexSet(0, "photo"), 0);
    int status;
    waitpid(pid, &status, 0);
    std::string requests = fixture::ReadFile("/tmp/requests");
    ASSERT_EQ(requests.size(), 1000u);
    // The second request, sent on disabling, carries operation 1 in its first byte.
    EXPECT_EQ(requests[500], 1);
    for (std::string path :
         {std::string(kDb), std::string(kDb) + "-journal", std::string(kQueue), std::string(kQueue) + ".tmp"}) {
        EXPECT_FALSE(fixture::Exists(path)) << path;
    }
    EXPECT_TRUE(fixture::Exists("/volume1/@eaDir/photo"));

    // A template sqlite3 fails on leaves no database and fails the call.
    fixture::WriteFile(QORV_FINDEX_SQL_TEMPLATE, "CREATE TABLE files (;\n");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVShareFindexSet(1, "photo"), -1);
    EXPECT_FALSE(fixture::Exists(kDb));
    EXPECT_EQ(Queue(), "");
    // Shares on external disks and unknown shares have no index.
    EXPECT_EQ(QORVShareFindexSet(1, "usb"), -1);
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/@eaDir"));
    EXPECT_EQ(QORVShareFindexSet(1, "nosuch"), -1);
    EXPECT_EQ(QORVShareFindexSet(1, nullptr), -1);
}

TEST(FindexDatabase, PathsOfTheShareFilesAndFreeSpace)
{
    LayOut();
    char szBuf[256];
    // The share name matches regardless of case, and the return value is the path length without
    // the terminator.
    EXPECT_EQ(QORVShareFindexQueuePathGet("PHOTO", szBuf, sizeof(szBuf)), static_cast<int>(strlen(kQueue)));
    EXPECT_STREQ(szBuf, kQueue);
    EXPECT_EQ(QORVShareFindexDBPathGet("photo", szBuf, sizeof(szBuf)), static_cast<int>(strlen(kDb)));
    EXPECT_STREQ(szBuf, kDb);
    // A 10-byte buffer is too small, so -1. A zero size, a null name and a null buffer also give
    // -1, the last with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVShareFindexDBPathGet("photo", szBuf, 10), -1);
    EXPECT_EQ(QORVShareFindexDBPathGet("photo", szBuf, 0), -1);
    EXPECT_EQ(QORVShareFindexDBPathGet(nullptr, szBuf, 10), -1);
    EXPECT_EQ(QORVShareFindexQueuePathGet("photo", nullptr, 10), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // A volume path gives 0 or more; a null path and one outside a volume give -1.
    EXPECT_GE(QORVIndexFindexIsSpaceEnough("/volume1/photo"), 0);
    EXPECT_EQ(QORVIndexFindexIsSpaceEnough(nullptr), -1);
    EXPECT_EQ(QORVIndexFindexIsSpaceEnough("/srv/photo"), -1);
}

TEST(FindexMedia, TheIndexerRunsForMediaPlacesOnly)
{
    LayOut();
    // The personal photo library is switched on and the personal audio library off.
    fixture::WriteFile("/var/packages/ImageryWharf/etc/settings.conf", "runpersonalimagerywharf=\"yes\"\n");
    fixture::WriteFile("/var/packages/MelodyWharf/etc/audio.conf", "enable_personal_library=\"no\"\n");
    // Mode 1 runs the indexer with "-a", 3 with "-A" and 2 with "-D". Mode 4 runs nothing, while 8
    // and 9 pass "-O" and "-o" with the path as given, without checking it.
    QORVIndexIndexAdd("/volume1/photo/trip/a.jpg", 1);
    QORVIndexIndexAdd("/volume1/photo/trip", 3);
    QORVIndexIndexAdd("/volume1/photo/trip/b.jpg", 2);
    QORVIndexIndexAdd("/volume1/homes/bob/photo/c.jpg", 1);
    // The "homes" share indexes its media by its name anyway.
    QORVIndexIndexAdd("/volume1/homes/bob/music/d.mp3", 1);
    QORVIndexIndexAdd("/volume1/docs/f.jpg", 1);           // not media-indexed
    QORVIndexIndexAdd("/volume1/photo/#recycle/g.jpg", 1); // recycle bin
    QORVIndexIndexAdd("/volume1/photo/trip/h.jpg", 4);     // no such mode
    QORVIndexIndexAdd("anything", 8);
    QORVIndexIndexAdd("as given", 9);
    // The calls come in order; docs, the recycle bin and mode 4 produced none.
    auto calls = fixture::ToolCalls(QORV_INDEX_TOOL);
    EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"-a", "/volume1/photo/trip/a.jpg"},
                                                            {"-A", "/volume1/photo/trip"},
                                                            {"-D", "/volume1/photo/trip/b.jpg"},
                                                            {"-a", "/volume1/homes/bob/photo/c.jpg"},
                                                            {"-a", "/volume1/homes/bob/music/d.mp3"},
                                                            {"-O", "anything"},
                                                            {"-o", "as given"}}));
    int inRecycle = 0;
    // A path in the recycle bin is not media-indexed, and the out parameter reports why.
    EXPECT_EQ(IndexIsMediaIndexedPath("/volume1/photo/#recycle/g.jpg", &inRecycle), 0);
    EXPECT_EQ(inRecycle, 1);
    char szUser[8];
    // homes/<user>/<name> matches and copies the user into szUser, where "bob" fits in 8 bytes.
    // The home folder itself, "photos" and a path outside homes give 0.
    EXPECT_EQ(IndexIsPersonalFolder("/volume1/homes/bob/photo", "photo", szUser, sizeof(szUser)), 1);
    EXPECT_STREQ(szUser, "bob");
    EXPECT_EQ(IndexIsPersonalFolder("/volume1/homes/bob", "photo", szUser, sizeof(szUser)), 0);
    EXPECT_EQ(IndexIsPersonalFolder("/volume1/homes/bob/photos/e.jpg", "photo", nullptr, 0), 0);
    EXPECT_EQ(IndexIsPersonalFolder("/volume1/photo/bob/photo", "photo", nullptr, 0), 0);
}

} // namespace
