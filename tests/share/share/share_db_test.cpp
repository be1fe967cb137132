// The share database as a cache of the share configuration: the build from
// a hand-written file, the stored forms, the checks that decide on a
// rebuild, a holder of the database while another process rebuilds it, the
// record operations, and the dump back into the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bdb_fault.h"
#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_share.h"
#include "share_records.h"

namespace
{

using Records = std::vector<std::pair<std::string, std::string>>;

// Exercises the share database that is built from the share configuration, in several ways. It
// covers how the first open or lookup builds the database and which records and packed values it
// stores. It covers when a check rebuilds it by putting a new file in place, how an open handle
// sees that, the record and enumeration calls, and the dump that writes the configuration back.
// Each test starts from a unit laid out with only the global section, and the ShareDb fixture
// keeps one handle that Open replaces and TearDown closes. A rebuild shows as a new inode of the
// database file, and stored records are read as key and value pairs through
// fixture::ShareDbRecords.
std::string DbSection(const std::string &name, const std::string &path, const std::string &extra = "")
{
    return "[" + name + "]\n\tpath=" + path + "\n\tguest ok=yes\n\twriteable=no\n\tread list=nobody,bob,nobody\n" +
           extra;
}

// Keys come out in the order the records are listed.
std::vector<std::string> Keys(const Records &records)
{
    std::vector<std::string> keys;
    for (const auto &[key, value] : records) {
        keys.push_back(key);
    }
    return keys;
}

// Returns the first value stored under key, or "<absent>" so that a missing record shows in a
// failure message.
std::string ValueOf(const Records &records, const std::string &key)
{
    for (const auto &[k, v] : records) {
        if (k == key) {
            return v;
        }
    }
    return "<absent>";
}

// Share records are keyed by the name with its NUL, as the length 7 given for "PUBLIC" later
// shows; the sync-time key has no NUL.
std::string Key(const std::string &name)
{
    return name + std::string(1, '\0');
}

using bdbtest::Inode;
using bdbtest::SetMtime;

// The section headers of the share configuration, in file order.
std::vector<std::string> Headers()
{
    std::vector<std::string> headers;
    std::string text = fixture::ReadFile(QORV_SMB_CONF);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line[0] == '[') {
            headers.push_back(line);
        }
        // A last line without a line feed is still taken: end is npos, substr takes the rest of
        // the text, and pos jumps to the end.
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return headers;
}

// Cases the reader must survive: lines before any header, comments, a line without =, an unclosed
// header, a second [PUBLIC] that differs only in case, a quoted whole line, a header with trailing
// blanks, a repeated key, and a section without a path.
const char kHandWritten[] = "; written by hand\n"
                            "workgroup = BEFORE\n"
                            "[public]\n"
                            "\t; what the share is for\n"
                            "\t# and who uses it\n"
                            "\tcomment = \"Public files\"\n"
                            "\tpath = /volume1/public\n"
                            "\tread list = nobody,bob,nobody\n"
                            "\tthis line has no equal sign\n"
                            "[half open\n"
                            "\n"
                            "\tguest ok = yes\n"
                            "\twriteable = no\n"
                            "[printers]\n"
                            "\tpath = /var/spool\n"
                            "\tprintable = yes\n"
                            "\t; kept as it is\n"
                            "[PUBLIC]\n"
                            "\tpath = /volume1/other\n"
                            "[global]\n"
                            "\tworkgroup = WORKGROUP\n"
                            "\t# a comment in global\n"
                            "\n"
                            "  \"quoted line\"  \n"
                            "\tsecurity = user\n"
                            "[Docs] \t\n"
                            "\tpath = /volume1/docs\n"
                            "\tpath = /volume1/docs2\n"
                            "\t\"comment=quoted line\"\n"
                            "[nopath]\n"
                            "\tcomment = no path\n";

// Counts Finish calls across the whole process; the 1 and 2 expected later hold only while no
// other test makes Finish run.
int g_nFinished = 0;
struct Ops {
    // Start answers whatever int pArg points at, so a test chooses a passing or failing start.
    // OnlyB answers 0 only for the share named b, and that share alone is listed.
    static int Start(const QORVSHAREENUMOPS *, void *pArg) { return *static_cast<int *>(pArg); }
    static int Finish(const QORVSHAREENUMOPS *)
    {
        ++g_nFinished;
        return 0;
    }
    static int OnlyB(const QORVSHAREENUMOPS *, const QORVSHARE *p, void *) { return strcmp(p->szName, "b"); }
};

class ShareDb : public testing::Test
{
  protected:
    void SetUp() override { fixture::LayOutShareUnit(fixture::SmbGlobal()); }
    void TearDown() override { Close(); }
    // Closing first lets a test open again without leaking the previous handle. A null handle
    // stops the test and prints the library's error in hex.
    void Open()
    {
        Close();
        db = QORVShareDBOpenDefault();
        ASSERT_NE(db, nullptr) << "the share database does not open: 0x" << std::hex << QLIBCErrGet();
    }
    void Close()
    {
        if (db) {
            EXPECT_EQ(QORVShareDBClose(db), 0);
            db = nullptr;
        }
    }
    // Null whenever no handle is open, so TearDown closes only a handle left open.
    PQORVSHAREDB db = nullptr;
};

TEST_F(ShareDb, BuildsFromAHandWrittenConfiguration)
{
    fixture::WriteSmbConf(kHandWritten);
    Open();
    Close();
    Records records = fixture::ShareDbRecords();
    // Keys are upper-cased names with their NUL. #GLOBAL and #PRINTERS hold the list sections, and
    // the two #QORV@ records hold the sync time and the marker.
    EXPECT_EQ(Keys(records), (std::vector<std::string>{Key("#GLOBAL"), Key("#PRINTERS"), Key("#QORV@DEPRECATED"),
                                                       "#QORV@SYNC@TIME", Key("DOCS"), Key("PUBLIC")}))
        << "one record per share, the second \"PUBLIC\" and the section without a path not stored";
    struct stat st;
    ASSERT_EQ(stat(QORV_SMB_CONF, &st), 0);
    uint32_t mtime = static_cast<uint32_t>(st.st_mtime);
    // The sync time is the configuration's mtime as 4 raw bytes, read here in host order, and the
    // marker starts at 0.
    EXPECT_EQ(ValueOf(records, "#QORV@SYNC@TIME"), std::string(reinterpret_cast<const char *>(&mtime), 4));
    int32_t zero = 0;
    EXPECT_EQ(ValueOf(records, Key("#QORV@DEPRECATED")), std::string(reinterpret_cast<const char *>(&zero), 4));

    Record r;
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    EXPECT_STREQ(r.p->szName, "public");
    EXPECT_STREQ(r.p->szPath, "/volume1/public") << "the first of two sections differing in case wins";
    EXPECT_STREQ(r.p->szComment, "Public files");
    // Every nobody is dropped from the read list, leaving bob.
    EXPECT_STREQ(r.p->szReadList, "bob");
    EXPECT_EQ(r.p->fType, 1) << "the lines after the unclosed header still belong to the share";
    // Each skipped line is logged with its section, including comments, and the unclosed header is
    // read as a plain line of [public].
    EXPECT_TRUE(fixture::SyslogHas("section[public]: not a key=value line, skipped: [; what the share is for]"));
    EXPECT_TRUE(fixture::SyslogHas("section[public]: not a key=value line, skipped: [this line has no equal sign]"));
    EXPECT_TRUE(fixture::SyslogHas("section[public]: not a key=value line, skipped: [[half open]"));
    // A section without a path fails with 0x0D00, is logged, and is not stored.
    EXPECT_TRUE(fixture::SyslogHas("ShareAllocFromConf [nopath] failed. qorverr=0x0D00"));
    ASSERT_EQ(QORVShareGet("docs", &r.p), 0);
    EXPECT_STREQ(r.p->szName, "Docs") << "a blank after the closing bracket is still a header";
    EXPECT_STREQ(r.p->szPath, "/volume1/docs2") << "a later key replaces an earlier one";
    EXPECT_STREQ(r.p->szComment, "quoted line") << "the quotes around a whole line go";
}

TEST_F(ShareDb, DomainNamesOfEveryShareFollowTheDomainStateAtTheBuild)
{
    // A domain member whose account databases hold no fresh domain records:
    // while SMB runs, domain names are kept as written in every share's
    // lists; when it is off, the next build drops them from all of them.
    const std::string conf = "[global]\n\tworkgroup = CORP\n\tsecurity = domain\n" +
                             DbSection("a", "/volume1/a", "\twrite list=nobody,CORP\\erin,bob,nobody\n") +
                             DbSection("b", "/volume1/b", "\tinvalid users=nobody,CORP\\fay,@CORP\\staff,nobody\n");
    // Each pass writes the info file and the configuration before opening, and the open builds
    // from both.
    for (bool blSamba : {true, false}) {
        SCOPED_TRACE(blSamba ? "SMB on" : "SMB off");
        fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"codepage", "enu"}, {"runsamba", blSamba ? "yes" : "no"}});
        fixture::WriteSmbConf(conf);
        Open();
        Close();
        Record r;
        ASSERT_EQ(QORVShareGet("a", &r.p), 0);
        // With SMB on, the CORP names stay and only nobody goes. With SMB off, the domain names go
        // as well, leaving bob and an empty list.
        EXPECT_STREQ(r.p->szWriteList, blSamba ? "CORP\\erin,bob" : "bob");
        ASSERT_EQ(QORVShareGet("b", &r.p), 0);
        EXPECT_STREQ(r.p->szInvalidUsers, blSamba ? "CORP\\fay,@CORP\\staff" : "");
    }
}

TEST_F(ShareDb, DumpWritesListSectionsFirstAndDropsWhatWasNotKept)
{
    fixture::WriteSmbConf(kHandWritten);
    Open();
    ASSERT_EQ(QORVShareDBDump(db), 0) << std::hex << QLIBCErrGet();
    // List sections come first, then shares in key order, DOCS before PUBLIC, each under the name
    // case it was stored with. [PUBLIC] and [nopath] were never stored, so they are gone.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"[global]", "[printers]", "[Docs]", "[public]"}));
    std::string text = fixture::ReadFile(QORV_SMB_CONF);
    // In the global section each line is trimmed and indented with one tab, and the blank line
    // becomes a lone tab.
    EXPECT_EQ(text.substr(0, text.find("[printers]")),
              "[global]\n\tworkgroup = WORKGROUP\n\t# a comment in global\n\t\n\t\"quoted line\"\n\tsecurity = user\n")
        << "a list section's lines are kept as written";
    EXPECT_NE(text.find("[printers]\n\tpath = /var/spool\n\tprintable = yes\n\t; kept as it is\n"), std::string::npos);
    EXPECT_EQ(text.find("BEFORE"), std::string::npos) << "lines before the first header are not kept";
    EXPECT_EQ(text.find("/volume1/other"), std::string::npos);
    // A finished dump leaves no temporary file, testparm accepts the result, and the comment keeps
    // its quotes in the written file.
    EXPECT_FALSE(fixture::Exists(QORV_SMB_CONF_TMP));
    fixture::Testparm t = fixture::RunTestparm(QORV_SMB_CONF);
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_TRUE(t.complaints.empty()) << t.err;
    EXPECT_EQ(t.sections["public"]["path"], "/volume1/public");
    EXPECT_EQ(t.sections["public"]["comment"], "\"Public files\"");
    EXPECT_EQ(t.sections["Docs"]["path"], "/volume1/docs2");
    Close();

    // The stored time is the new file's: the next open finds it current.
    ino_t before = Inode(QORV_SHARE_DB);
    Open();
    EXPECT_EQ(Inode(QORV_SHARE_DB), before) << "a dump must leave the database current";
    Close();
    // A second dump of the database gives the same file.
    Open();
    ASSERT_EQ(QORVShareDBDump(db), 0);
    EXPECT_EQ(fixture::ReadFile(QORV_SMB_CONF), text);
}

TEST_F(ShareDb, RebuildTriggers)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    EXPECT_FALSE(fixture::Exists(QORV_SHARE_DB));
    Record r;
    // QORVShareGet opens the database itself and builds it when the file is missing.
    ASSERT_EQ(QORVShareGet("public", &r.p), 0) << "a missing database is built by the first lookup";
    ino_t built = Inode(QORV_SHARE_DB);
    ASSERT_NE(built, 0u);
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    EXPECT_EQ(Inode(QORV_SHARE_DB), built) << "a current database is not rebuilt";

    // Same content, new time: one rebuild.
    struct stat st;
    ASSERT_EQ(stat(QORV_SMB_CONF, &st), 0);
    // Only the mtime moves, by 10 seconds. The content is the same, yet the next lookup rebuilds,
    // and the lookup after that finds the stored time current.
    SetMtime(QORV_SMB_CONF, st.st_mtime + 10);
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    ino_t rebuilt = Inode(QORV_SHARE_DB);
    EXPECT_NE(rebuilt, built) << "a touched configuration rebuilds the database";
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    EXPECT_EQ(Inode(QORV_SHARE_DB), rebuilt) << "once";

    // A database file below 8192 bytes is rebuilt: one of small pages,
    // whatever it holds.
    ASSERT_EQ(stat(QORV_SHARE_DB, &st), 0);
    ASSERT_GE(st.st_size, 8192);
    unlink(QORV_SHARE_DB);
    // db5.3_load writes a two-key btree with 512-byte pages. The log shows the file at 1024 bytes,
    // which is below the 8192 bound.
    fixture::RunResult load = fixture::Run({"db5.3_load", "-c", "db_pagesize=512", QORV_SHARE_DB},
                                           "VERSION=3\nformat=print\ntype=btree\nHEADER=END\n a\n b\nDATA=END\n");
    ASSERT_EQ(load.exitCode, 0) << load.err;
    ino_t small = Inode(QORV_SHARE_DB);
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    EXPECT_NE(Inode(QORV_SHARE_DB), small);
    EXPECT_TRUE(fixture::SyslogHas("st_size(/tmp/.db.qorvshare.2668)=1024, so rebuild db."));
    ino_t afterSmall = Inode(QORV_SHARE_DB);

    // A damaged file (cut short) is replaced.
    ASSERT_EQ(truncate(QORV_SHARE_DB, 8191), 0);
    // 8191 bytes is also below the 8192 bound, so the size check alone already replaces this file.
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    EXPECT_NE(Inode(QORV_SHARE_DB), afterSmall);

    // A file that is no database is replaced.
    fixture::WriteFile(QORV_SHARE_DB, std::string(9000, 'x'));
    // 9000 bytes passes the size check, so this file is replaced because it does not open as a
    // database, and the temporary file named with the pid is gone afterwards.
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    EXPECT_FALSE(fixture::Exists("/tmp/.db.qorvshare.tmp." + std::to_string(getpid())));
}

TEST_F(ShareDb, LeftoverOfADeadProcessWithThisPidIsNotTakenForBuilt)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    Open();
    Record stale;
    ASSERT_EQ(QORVShareDBGet(db, "public", &stale.p), 0);
    // fType 4 is set in the database only, so a record holding 4 could come only from the
    // leftover.
    stale.p->fType = 4;
    ASSERT_EQ(QORVShareDBSet(db, "public", stale.p), 0);
    Close();
    // A rebuild by a process of this pid that died before its rename.
    std::string tmp = "/tmp/.db.qorvshare.tmp." + std::to_string(getpid());
    // The database file is moved to the temporary name this process would build under.
    ASSERT_EQ(rename(QORV_SHARE_DB, tmp.c_str()), 0);
    Record r;
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    EXPECT_EQ(r.p->fType, 1) << "the database is built from the configuration, not taken from the leftover";
}

TEST_F(ShareDb, AHolderReadsItsOldFileUntilItsNextCheck)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    Open();
    Record r;
    ASSERT_EQ(QORVShareDBGet(db, "public", &r.p), 0);
    ASSERT_EQ(QLIBCBdbDeprecatedGet(db->pDb), 0); // the marker's page is now in this process

    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume2/moved"));
    SetMtime(QORV_SMB_CONF, time(nullptr) + 20);
    // The child sees the newer configuration, so it builds a new file in place of the database
    // while the parent keeps its handle on the old one.
    pid_t pid = fork();
    if (pid == 0) {
        PQORVSHAREDB other = QORVShareDBOpenDefault();
        _exit(other && QORVShareDBClose(other) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process rebuilt the database";

    ASSERT_EQ(QORVShareDBGet(db, "public", &r.p), 0);
    EXPECT_STREQ(r.p->szPath, "/volume1/public") << "the old file stays consistent for its holder";
    // CheckAndRebuild answers 1 and reopens db on the new file; called again with nothing changed,
    // it answers 0.
    EXPECT_EQ(QORVShareDBCheckAndRebuild(&db), 1) << "the check sees the file replaced";
    ASSERT_EQ(QORVShareDBGet(db, "public", &r.p), 0);
    EXPECT_STREQ(r.p->szPath, "/volume2/moved");
    EXPECT_EQ(QORVShareDBCheckAndRebuild(&db), 0);
}

TEST_F(ShareDb, RebuildMarksTheReplacedFile)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    Open();
    // A hard link keeps the old file reachable after the rebuild replaces its name.
    ASSERT_EQ(link(QORV_SHARE_DB, "/tmp/old.db"), 0);
    SetMtime(QORV_SMB_CONF, time(nullptr) + 20);
    EXPECT_EQ(QORVShareDBCheckAndRebuild(&db), 1);
    Close();
    Records old = bdbtest::Dump("/tmp/old.db");
    int32_t one = 1;
    // In the replaced file, the marker reads 1 once it is passed through bdbtest::Scrambled.
    EXPECT_EQ(bdbtest::Scrambled(ValueOf(old, Key("#QORV@DEPRECATED"))),
              std::string(reinterpret_cast<const char *>(&one), 4));
}

TEST_F(ShareDb, NoConfigurationNoDatabase)
{
    // Without a configuration the build fails, the lookup answers -1 with ERR_OPEN, and no
    // temporary file is left.
    unlink(QORV_SMB_CONF);
    Record r;
    EXPECT_EQ(QORVShareGet("public", &r.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_TRUE(fixture::SyslogHas("share db is still not ready after rebuild"));
    EXPECT_FALSE(fixture::Exists("/tmp/.db.qorvshare.tmp." + std::to_string(getpid())));
}

TEST_F(ShareDb, NoAccountDatabasesNoBuild)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    // A folder at /etc/passwd leaves the build with no share it can read, and then no database
    // file is stored.
    fixture::RemoveTree("/etc/passwd");
    fixture::MakeDirs("/etc/passwd");
    Record r;
    EXPECT_EQ(QORVShareGet("public", &r.p), -1) << "a build that could read no share must not store none";
    EXPECT_FALSE(fixture::Exists(QORV_SHARE_DB));
}

TEST_F(ShareDb, StoredFormOfARecord)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() +
                          DbSection("public", "/volume1/public", "\tcomment=Hi\n\tencryption=yes\n\tlenEncKey=16\n"));
    Open();
    Close();
    std::string value = ValueOf(fixture::ShareDbRecords(), Key("PUBLIC"));
    // Strings of the record: read list, path, comment, name (the empty
    // write and invalid-users lists take no room).
    const std::string strings = std::string("bob") + '\0' + "/volume1/public" + '\0' + "Hi" + '\0' + "public" + '\0';
    // The strings take 4 + 16 + 3 + 7 = 30 bytes, so the value is 86 bytes. Offsets count from
    // byte 4, past w[0], as the record size 86 - 4 = 82 also does. The read list at byte 56 is
    // stored as 52, the path as 56, the comment as 72 and the name as 52 + 30 - 7 = 75. The empty
    // lists are stored as 81, the last NUL.
    ASSERT_EQ(value.size(), 56 + strings.size());
    uint32_t w[14];
    memcpy(w, value.data(), sizeof(w));
    EXPECT_EQ(w[0], 0u);
    const uint32_t base = 52; // the strings start after the thirteen fields
    EXPECT_EQ(w[1], base + strings.size() - 7) << "name";
    EXPECT_EQ(w[2], base + 4 + 16) << "comment";
    EXPECT_EQ(w[3], base + 4) << "path";
    EXPECT_EQ(w[4], base + strings.size() - 1) << "an empty list points at the last byte";
    EXPECT_EQ(w[5], base + strings.size() - 1);
    EXPECT_EQ(w[6], base) << "read list";
    EXPECT_EQ(w[7], 1u) << "fType";
    EXPECT_EQ(w[8], 1u) << "fBrowseable";
    EXPECT_EQ(w[9], 0u) << "ftpDisable";
    EXPECT_EQ(w[10], 2u) << "status";
    EXPECT_EQ(w[11], value.size()) << "packed length";
    EXPECT_EQ(w[12], value.size() - 4) << "record size";
    // 16 is the lenEncKey value given in the section.
    EXPECT_EQ(w[13], 16u) << "key length";
    EXPECT_EQ(value.substr(56), strings);
}

TEST_F(ShareDb, DamagedValuesAreRefused)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    Open();
    Record r;
    ASSERT_EQ(QORVShareDBGet(db, "public", &r.p), 0);
    int cb = 0;
    // A value packed from a record that was read back unpacks, so each case below differs from a
    // good value in one respect.
    void *pPacked = QORVShareDBPack(r.p, &cb);
    ASSERT_NE(pPacked, nullptr);
    std::string good(static_cast<char *>(pPacked), static_cast<size_t>(cb));
    free(pPacked);
    ASSERT_EQ(QORVShareDBUnPack(good.data(), cb, &r.p), 0);

    // Overwrites 32-bit word i of a copy with value. Words 1 to 6 are offsets, and 11 and 12 are
    // the lengths, as the stored-form test shows.
    auto word = [](std::string v, int i, uint32_t value) {
        memcpy(v.data() + 4 * i, &value, 4);
        return v;
    };
    struct Case {
        const char *what;
        std::string value;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 1)},
        {"longer than recorded", good + "x"},
        {"header only", good.substr(0, 56)},
        {"nothing", good.substr(0, 10)},
        {"packed length", word(good, 11, 100000)},
        {"record size", word(good, 12, 7)},
        {"name beyond the value", word(good, 1, static_cast<uint32_t>(good.size()))},
        {"path inside the fields", word(good, 3, 8)},
        {"offset wrapped", word(good, 2, 0xFFFFFFF0u)},
        {"no NUL at the end",
         [&] {
             std::string v = good;
             v.back() = 'x';
             return v;
         }()},
    };
    // The error is cleared first, so each 0x4000 comes from this unpack.
    for (const Case &c : cases) {
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(QORVShareDBUnPack(c.value.data(), static_cast<int>(c.value.size()), &r.p), -1) << c.what;
        EXPECT_EQ(QLIBCErrGet(), 0x4000) << c.what;
    }
    // A damaged record in the file fails the lookup and the walk, not the
    // process.
    ASSERT_EQ(QLIBCBdbSet(db->pDb, "PUBLIC", 7, cases[6].value.data(), static_cast<int>(cases[6].value.size())), 0);
    // cases[6] has a name offset equal to the size of the value; stored under PUBLIC with its NUL,
    // it makes the lookup answer -1.
    EXPECT_EQ(QORVShareDBGet(db, "public", &r.p), -1);
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    const QORVSHAREENUMOPS ops = {nullptr, ShareEnumMatch, nullptr};
    int mask = QORV_SHARE_ENUM_ALL;
    EXPECT_EQ(QORVShareDBEnumInternal(db, &psl, &ops, nullptr, &mask), -1) << "a short list is no whole list";
    QLIBCSzListFree(psl);
}

TEST_F(ShareDb, RecordOperations)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public") +
                          DbSection("docs", "/volume1/docs"));
    Open();
    Record r;
    ASSERT_EQ(QORVShareDBGet(db, "PUBLIC", &r.p), 0);
    EXPECT_STREQ(r.p->szName, "public");
    // CheckExists takes the name's length, 6 here without the NUL, and a miss answers 0 and sets
    // ERR_NO_SUCH_SHARE.
    EXPECT_EQ(QORVShareDBCheckExists(db, "PUBLIC", 6), 1);
    EXPECT_EQ(QORVShareDBCheckExists(db, "NONE", 4), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_SHARE);

    // With a null old name, Set adds a new share, so a name already stored is refused.
    EXPECT_EQ(QORVShareDBSet(db, nullptr, r.p), -1) << "an existing name without an old name";
    EXPECT_EQ(QLIBCErrGet(), ERR_SHARE_EXISTS);
    r.p->fType = 2;
    // The old name matches in any case, so "Public" updates the stored public.
    EXPECT_EQ(QORVShareDBSet(db, "Public", r.p), 0) << "a change under the same name";

    // A rename to a bad name keeps the old record.
    Record renamed;
    // t is a shallow copy: its strings still belong to r, and szName points at a literal that
    // nothing frees through t.
    QORVSHARE t = *r.p;
    t.szName = const_cast<char *>("a/b");
    EXPECT_EQ(QORVShareDBSet(db, "public", &t), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_SHARE_NAME);
    ASSERT_EQ(QORVShareDBGet(db, "public", &renamed.p), 0) << "the failed rename lost the share";

    // A rename whose write fails puts the old record back.
    t.szName = const_cast<char *>("music");
    {
        // Inside this block, the injected error makes the Put of the new key, MUSIC with its NUL,
        // fail with ENOSPC.
        bdbtest::Fault fault(db->pDb, bdbtest::Fault::Put, ENOSPC, 1, Key("MUSIC"));
        EXPECT_EQ(QORVShareDBSet(db, "public", &t), -1);
    }
    ASSERT_EQ(QORVShareDBGet(db, "public", &renamed.p), 0) << "the failed write lost the share";
    EXPECT_EQ(renamed.p->fType, 2);
    EXPECT_EQ(QORVShareDBGet(db, "music", &renamed.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_SHARE);

    // A rename onto another share replaces it; that check is the caller's.
    t.szName = const_cast<char *>("Docs");
    // Renaming onto docs answers 0 and drops the old docs record, so that name now carries
    // public's path.
    EXPECT_EQ(QORVShareDBSet(db, "public", &t), 0);
    EXPECT_EQ(QORVShareDBGet(db, "public", &renamed.p), -1);
    ASSERT_EQ(QORVShareDBGet(db, "docs", &renamed.p), 0);
    EXPECT_STREQ(renamed.p->szPath, "/volume1/public");

    EXPECT_EQ(QORVShareDBDelete(db, "DOCS"), 0);
    // Delete matches any case, and a second delete finds nothing.
    EXPECT_EQ(QORVShareDBDelete(db, "docs"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_SHARE);
    // A 600-character name answers not found like any unknown name.
    EXPECT_EQ(QORVShareDBGet(db, std::string(600, 'a').c_str(), &renamed.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_SHARE);
}

TEST_F(ShareDb, CursorWalkInKeyOrderReusingOneBuffer)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("zeta", "/volume1/z") + DbSection("Alpha", "/volume1/a") +
                          DbSection("mid", "/volume1/m"));
    Open();
    Record r;
    std::vector<std::string> names;
    while (QORVShareDBCursorGet(db, &r.p) == 0) {
        names.push_back(r.p->szName);
        // Each step refills the same record, and on every step its allocation covers what is used.
        EXPECT_GE(r.p->cbAlloc, r.p->cbUsed);
    }
    // The walk ends with ERR_DB_END and follows the key order of the upper-cased names, not the
    // configuration's order of zeta, Alpha, mid.
    EXPECT_EQ(QLIBCErrGet(), ERR_DB_END);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "mid", "zeta"}));
}

TEST_F(ShareDb, EnumerationOperations)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("a", "/volume1/a") + DbSection("b", "/volume1/b"));
    Open();
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    const QORVSHAREENUMOPS ops = {Ops::Start, Ops::OnlyB, Ops::Finish};
    int startResult = 0;
    // The call answers 1 for the one listed share, b is first in psl, and Finish has run once.
    EXPECT_EQ(QORVShareDBEnumInternal(db, &psl, &ops, &startResult, nullptr), 1);
    EXPECT_STREQ(QLIBCSzListGet(psl, 0), "b");
    EXPECT_EQ(g_nFinished, 1);
    startResult = 1;
    EXPECT_EQ(QORVShareDBEnumInternal(db, &psl, &ops, &startResult, nullptr), -1) << "a failing start";
    EXPECT_EQ(g_nFinished, 2) << "finish runs after a failing start";
    const QORVSHAREENUMOPS halfOps = {Ops::Start, Ops::OnlyB, nullptr};
    EXPECT_EQ(QORVShareDBEnumInternal(db, &psl, &halfOps, &startResult, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCSzListFree(psl);
}

TEST_F(ShareDb, FailedDumpLeavesTheFileAndMakesTheNextCheckRebuild)
{
    const std::string original = fixture::SmbGlobal() + DbSection("public", "/volume1/public");
    fixture::WriteSmbConf(original);
    Open();
    Record r;
    ASSERT_EQ(QORVShareDBGet(db, "public", &r.p), 0);
    r.p->fType = 2;
    ASSERT_EQ(QORVShareDBSet(db, "public", r.p), 0);

    // The temporary file cannot be made: a folder stands at its name.
    fixture::MakeDirs(QORV_SMB_CONF_TMP);
    EXPECT_EQ(QORVShareDBDump(db), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_EQ(fixture::ReadFile(QORV_SMB_CONF), original);
    // The folder is removed so the later dump can write its temporary file.
    rmdir(QORV_SMB_CONF_TMP);

    // The database holds the change the file did not get; the next check
    // must not find it current, or the next dump would write the change.
    EXPECT_EQ(QORVShareDBCheckAndRebuild(&db), 1);
    // The rebuild reads the configuration again, so fType is 1, and both the dump and a fresh
    // lookup agree with it.
    ASSERT_EQ(QORVShareDBGet(db, "public", &r.p), 0);
    EXPECT_EQ(r.p->fType, 1) << "the failed change is dropped with the rebuild";
    ASSERT_EQ(QORVShareDBDump(db), 0);
    Record again;
    Close();
    ASSERT_EQ(QORVShareGet("public", &again.p), 0);
    EXPECT_EQ(again.p->fType, 1);
}

TEST_F(ShareDb, DumpThatCannotReadARecordRemovesItsTemporaryFile)
{
    const std::string original = fixture::SmbGlobal() + DbSection("public", "/volume1/public");
    fixture::WriteSmbConf(original);
    Open();
    // Sixty 0x01 bytes stored under ZZZ cannot unpack, so the dump fails on that record.
    const std::string broken(60, '\x01');
    ASSERT_EQ(QLIBCBdbSet(db->pDb, "ZZZ", 4, broken.data(), static_cast<int>(broken.size())), 0);
    EXPECT_EQ(QORVShareDBDump(db), -1);
    EXPECT_FALSE(fixture::Exists(QORV_SMB_CONF_TMP));
    EXPECT_EQ(fixture::ReadFile(QORV_SMB_CONF), original);
    EXPECT_TRUE(fixture::SyslogHas("QORVShareDBUnPack() failed!! qorverr=0x4000"));
    // As after the failed open, the failed dump leaves the next check rebuilding.
    EXPECT_EQ(QORVShareDBCheckAndRebuild(&db), 1);
}

TEST_F(ShareDb, DumpKeepsTheModeOfTheConfiguration)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    // Mode 0640 is set before the open, and the file the dump leaves must keep it.
    ASSERT_EQ(chmod(QORV_SMB_CONF, 0640), 0);
    Open();
    ASSERT_EQ(QORVShareDBDump(db), 0);
    struct stat st;
    ASSERT_EQ(stat(QORV_SMB_CONF, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ShareDb, LookupsHoldTheShareLockShared)
{
    fixture::WriteSmbConf(fixture::SmbGlobal() + DbSection("public", "/volume1/public"));
    pid_t pid = fork();
    if (pid == 0) {
        // A writer holding the lock for longer than a reader waits.
        if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
            _exit(1);
        }
        sleep(7);
        _exit(0);
    }
    // The pause gives the child time to take the lock before the parent's lookup, which then fails
    // with ERR_LOCK.
    usleep(300 * 1000);
    Record r;
    EXPECT_EQ(QORVShareGet("public", &r.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_LOCK);
    // Once the child is killed and reaped, its lock is gone and the lookup succeeds.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(QORVShareGet("public", &r.p), 0);
}

} // namespace
