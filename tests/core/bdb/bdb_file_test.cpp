// The database files: real Berkeley DB btree files that the Berkeley DB
// utilities read and write, with values scrambled, readable by root only;
// files of another format removed; open and close failures reported with
// their codes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "bdb_helpers.h"
#include "fixture.h"
#include "qlib_bdb.h"
#include "qlib_err.h"

using bdbtest::Records;

namespace
{

// Path shared by the tests of this file; several of them write it with bdbtest::Load or
// fixture::WriteFile before opening it.
const char kFileDb[] = "/tmp/.db.test";

// Keeps the permission, setuid, setgid and sticky bits and drops the file type, so the result
// compares directly with 0600.
mode_t ModeOf(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A small tmpfs, so writes run out of space.
void MountSmall(const std::string &dir, const std::string &options)
{
    fixture::MakeDirs(dir);
    // Mounting needs root; the options set the size, such as size=16k for the close test.
    ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()), 0) << dir << ": " << strerror(errno);
}

} // namespace

TEST(BdbFile, WritesABtreeFileTheBerkeleyDbToolsRead)
{
    // The records cover a key without a NUL, keys ending in one, a binary value holding zero
    // bytes, and a value long enough for overflow pages.
    Records records = {
        {"#QORV@SYNC@TIME", std::string("\x10\x20\x30\x40", 4)},
        {std::string("ADMIN\0", 6), "admin:x:1024:100:System default user"},
        {std::string("GUEST\0", 6), "guest:x:1025:100:Guest"},
        {"binary", std::string("\0\x01\xFF\0", 4)},
        {"long", std::string(20000, 'L')}, // kept on overflow pages
    };
    PQLIBBDB pDb = bdbtest::Open(kFileDb);
    ASSERT_NE(pDb, nullptr);
    for (const auto &[key, value] : records) {
        ASSERT_EQ(bdbtest::Set(pDb, key, value), 0) << key;
    }
    ASSERT_EQ(QLIBCBdbClose(pDb), 0);

    // The Berkeley DB 5.3 verify utility checks the page structure of the whole file and exits
    // with 0 when it is sound.
    fixture::RunResult verify = fixture::Run({"db5.3_verify", kFileDb});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    fixture::RunResult header = fixture::Run({"db5.3_dump", "-p", kFileDb});
    // With -p the dump starts with a header that names the access method.
    EXPECT_NE(header.out.find("type=btree"), std::string::npos) << header.out.substr(0, 200);

    Records dumped = bdbtest::Dump(kFileDb);
    ASSERT_EQ(dumped.size(), records.size());
    for (const auto &[key, value] : records) {
        auto it = std::find_if(dumped.begin(), dumped.end(), [&](const auto &r) { return r.first == key; });
        ASSERT_NE(it, dumped.end()) << "db5.3_dump does not show the key [" << key << "]";
        // Each stored value must equal the test's scrambled form of the original; EXPECT_NE also
        // checks that the scrambled form differs from the plain value.
        EXPECT_EQ(it->second, bdbtest::Scrambled(value)) << "the value of [" << key << "] must be stored scrambled";
        EXPECT_NE(it->second, value);
    }
    EXPECT_EQ(ModeOf(kFileDb), 0600u) << "database files hold password fields: root only";
}

TEST(BdbFile, ReadsAFileWrittenByDbLoad)
{
    Records records;
    // The 500 values are scrambled by the test before db_load writes them, so the library has to
    // undo the scrambling on reading; the keys run from key1000 to key1499.
    for (int i = 0; i < 500; ++i) {
        records.emplace_back("key" + std::to_string(1000 + i), bdbtest::Scrambled("value " + std::to_string(i)));
    }
    bdbtest::Load(kFileDb, records);
    PQLIBBDB pDb = bdbtest::Open(kFileDb, O_RDWR);
    ASSERT_NE(pDb, nullptr);
    EXPECT_EQ(bdbtest::Get(pDb, "key1000"), "value 0");
    EXPECT_EQ(bdbtest::Get(pDb, "key1499"), "value 499");
    // Walking with the skip flag still finds all 500, because no key starts with '#'.
    EXPECT_EQ(bdbtest::Walk(pDb, 1).size(), 500u);
    EXPECT_EQ(QLIBCBdbClose(pDb), 0);
}

TEST(BdbFile, ExistingFileIsNarrowedToRootOnly)
{
    bdbtest::Load(kFileDb, {{"k", "v"}});
    // The file is widened first so the open has something to narrow.
    chmod(kFileDb, 0666);
    PQLIBBDB pDb = bdbtest::Open(kFileDb, O_RDWR);
    ASSERT_NE(pDb, nullptr);
    EXPECT_EQ(ModeOf(kFileDb), 0600u);
    EXPECT_EQ(QLIBCBdbClose(pDb), 0);
}

TEST(BdbFile, FileOfAnotherFormatIsRemoved)
{
    // The rows are a passwd-like text, an empty file opened without O_CREAT, and non-database text
    // opened with O_CREAT; each one must fail with ERR_DB_FORMAT and the file must be gone
    // afterwards.
    struct Case {
        const char *content;
        int flags;
    } cases[] = {
        {"admin:x:1024:100::/var/services/homes/admin:/bin/sh\n", O_RDWR},
        {"", O_RDWR},
        {"Not a database at all, but long enough to hold a page header or two.......\n", O_RDWR | O_CREAT},
    };
    for (const Case &c : cases) {
        fixture::WriteFile(kFileDb, c.content);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCBdbOpen(kFileDb, c.flags, 0), nullptr);
        EXPECT_EQ(QLIBCErrGet(), ERR_DB_FORMAT) << "opening a file holding [" << c.content << "]";
        EXPECT_FALSE(fixture::Exists(kFileDb)) << "a file of the wrong format must be removed";
    }
    EXPECT_TRUE(fixture::SyslogHas("[/tmp/.db.test] format error, remove it."));

    // An empty file opened to create is simply made a database.
    fixture::WriteFile(kFileDb, "");
    // The same empty file opened with O_RDWR alone was removed as a format error in the second row
    // above.
    PQLIBBDB pDbEmpty = bdbtest::Open(kFileDb);
    ASSERT_NE(pDbEmpty, nullptr);
    EXPECT_EQ(QLIBCBdbClose(pDbEmpty), 0);
    // Removes the file so the open below starts with no file at all.
    unlink(kFileDb);

    // The caller's next open builds a new one.
    PQLIBBDB pDb = bdbtest::Open(kFileDb);
    ASSERT_NE(pDb, nullptr);
    EXPECT_EQ(bdbtest::Set(pDb, "k", "v"), 0);
    EXPECT_EQ(QLIBCBdbClose(pDb), 0);
}

TEST(BdbFile, OpenFailuresHaveTheirCodes)
{
    fixture::MakeDirs("/tmp/adir");
    struct Case {
        const char *path;
        int flags;
        int code;
    } cases[] = {
        {"/tmp/missing.db", O_RDWR, ERR_NOT_EXIST},
        {"/tmp/no/such/folder/x.db", O_RDWR | O_CREAT, ERR_NOT_EXIST},
        {"/tmp/adir", O_RDWR, ERR_OPEN},
        {"", O_RDWR, ERR_BAD_PARAMETER},
        {nullptr, O_RDWR, ERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCBdbOpen(c.path, c.flags, 0), nullptr) << (c.path ? c.path : "(null)");
        EXPECT_EQ(QLIBCErrGet(), c.code) << "opening " << (c.path ? c.path : "(null)");
    }
    EXPECT_TRUE(fixture::Exists("/tmp/adir")) << "only files of the wrong format are removed";
    EXPECT_TRUE(fixture::SyslogHas("dbopen failed."));
}

TEST(BdbFile, ReadOnlyFileSystemFailsTheOpen)
{
    MountSmall("/mnt/ro", "size=1m");
    // Loads a one-record database from the given input while the mount is still writable.
    fixture::Run({"db5.3_load", "-T", "-t", "btree", "/mnt/ro/x.db"}, "6b\n76\n");
    // After the remount, an O_RDWR open fails with ERR_OPEN, and the file is not removed as a
    // format error.
    ASSERT_EQ(mount("tmpfs", "/mnt/ro", "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCBdbOpen("/mnt/ro/x.db", O_RDWR, 0), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_TRUE(fixture::Exists("/mnt/ro/x.db"));
}

TEST(BdbFile, PermissionRefusedIsAccess)
{
    bdbtest::Load(kFileDb, {{"k", "v"}});
    chmod(kFileDb, 0600);
    // Another user than root meets the owner-only mode.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        PQLIBBDB pDb = QLIBCBdbOpen(kFileDb, O_RDWR, 0);
        // _exit ends the child without running the atexit handlers or flushing the stdio buffers
        // it shares with the parent.
        _exit(pDb == nullptr && QLIBCErrGet() == ERR_ACCESS ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a user other than root opening a root-only database should fail with 0x0300";
    // An access failure leaves the file in place.
    EXPECT_TRUE(fixture::Exists(kFileDb));
}

TEST(BdbFile, FailedCloseIsReported)
{
    // Berkeley DB keeps the pages in memory until the close, which then
    // meets the full file system: the file is incomplete and the caller
    // must hear of it.
    MountSmall("/mnt/small", "size=16k");
    // 300 records of about 100 bytes each exceed the 16k file system, yet every set succeeds
    // because the pages stay in memory until the close.
    PQLIBBDB pDb = bdbtest::Open("/mnt/small/.db.share.tmp");
    ASSERT_NE(pDb, nullptr);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(bdbtest::Set(pDb, "SHARE" + std::to_string(i), std::string(100, 's')), 0) << i;
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCBdbClose(pDb), -1) << "a close that could not write the file must fail";
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SPACE);
    EXPECT_TRUE(fixture::SyslogHas("db->close failed."));
}

TEST(BdbFile, CloseOfNoHandleIsABadParameter)
{
    QLIBCErrSetCode(0);
    // A null handle is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCBdbClose(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
