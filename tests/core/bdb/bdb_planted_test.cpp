// The database files live in "/tmp", where a local user may have put a
// name first: a link, a hard link, a file or folder of its own, or a
// btree file of its own that would answer the lookups. The wrapper works
// only on a file of root's at the name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_plant.h"
#include "qlib_bdb.h"
#include "qlib_err.h"

using bdbtest::Records;

namespace
{

const char kPlantedUserDb[] = "/tmp/.db.user.tmp.4242.name.2668";

// "" when what stands at the name is a private database of root's that
// takes and gives back a record.
std::string UsableRootDatabase(PQLIBBDB pDb)
{
    if (!pDb) {
        return "the open failed";
    }
    std::string problem;
    if (bdbtest::Set(pDb, "ADMIN", "root's own record") != 0 || bdbtest::Get(pDb, "ADMIN") != "root's own record") {
        problem += "the record did not go in and out; ";
    }
    if (QLIBCBdbClose(pDb) != 0) {
        problem += "the close failed; ";
    }
    struct stat st;
    if (lstat(kPlantedUserDb, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 07777) != 0600) {
        problem += "the file is not root's with mode 0600; ";
    }
    return problem;
}

// A btree file of the local user's at the name, holding its own answer.
void PlantUsersDatabase(const std::string &path)
{
    fixture::RemoveTree(path);
    bdbtest::Load(path, {{std::string("ADMIN\0", 6), bdbtest::Scrambled("the local user's answer")}});
    ASSERT_EQ(chown(path.c_str(), fixture::kLocalUser, fixture::kLocalGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

} // namespace

TEST(PlantedDatabaseNames, AnOpenThatMayCreateWorksOnAFreshFileOfRoots)
{
    fixture::PlantCase c;
    c.writer = "QLIBCBdbOpen(O_RDWR | O_CREAT)";
    c.name = kPlantedUserDb;
    std::string problem;
    c.call = [&] {
        problem = UsableRootDatabase(QLIBCBdbOpen(kPlantedUserDb, O_RDWR | O_CREAT, 0));
        return problem.empty();
    };
    c.check = [&](fixture::Plant, bool) { return problem; };
    fixture::RunPlantCase(c);
}

TEST(PlantedDatabaseNames, AnOpenOfAnExistingFileRefusesWhatWasPlanted)
{
    fixture::PlantCase c;
    c.writer = "QLIBCBdbOpen(O_RDWR)";
    c.name = kPlantedUserDb;
    c.call = [] {
        PQLIBBDB pDb = QLIBCBdbOpen(kPlantedUserDb, O_RDWR, 1);
        if (pDb) {
            QLIBCBdbClose(pDb);
        }
        return pDb != nullptr;
    };
    c.check = [](fixture::Plant plant, bool succeeded) -> std::string {
        if (succeeded) {
            return "the planted name was opened as a database";
        }
        struct stat st;
        bool blLink = lstat(kPlantedUserDb, &st) == 0 && S_ISLNK(st.st_mode);
        bool blPlantedLink = plant == fixture::Plant::kLinkToRootFile || plant == fixture::Plant::kDanglingLink;
        return blLink == blPlantedLink ? "" : "what was planted did not stay as it was";
    };
    fixture::RunPlantCase(c);
}

TEST(PlantedDatabaseNames, ABtreeOfAnotherUserIsNeverTakenForTheDatabase)
{
    PlantUsersDatabase(kPlantedUserDb);
    QLIBCErrSetCode(0);
    PQLIBBDB pDb = QLIBCBdbOpen(kPlantedUserDb, O_RDWR, 0);
    EXPECT_EQ(pDb, nullptr) << "the user's own file was opened as the database";
    if (pDb) {
        QLIBCBdbClose(pDb);
    }
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_TRUE(fixture::SyslogHas("[" + std::string(kPlantedUserDb) + "] is not a database file of this user's"));

    // Opened to create, it is replaced by an empty database of root's.
    pDb = QLIBCBdbOpen(kPlantedUserDb, O_RDWR | O_CREAT, 0);
    ASSERT_NE(pDb, nullptr);
    EXPECT_EQ(bdbtest::Get(pDb, std::string("ADMIN\0", 6)), "<error 0x2000>")
        << "the user's answer was read from the database";
    EXPECT_EQ(UsableRootDatabase(pDb), "");
}

TEST(PlantedDatabaseNames, ALinkToAFileOfRootsIsNeverWrittenThrough)
{
    // Another database of root's, and an empty file of root's, that a link
    // at the name points at.
    const std::string otherDb = "/tmp/.db.qorvshare.2668";
    bdbtest::Load(otherDb, {{"SHARE", bdbtest::Scrambled("root's share record")}});
    const std::string otherBytes = fixture::ReadFile(otherDb);
    const std::string emptyFile = "/tmp/.qorv.root-empty";
    fixture::WriteFile(emptyFile, "", 0600);

    for (const std::string &target : {otherDb, emptyFile}) {
        for (int flags : {O_RDWR, O_RDWR | O_CREAT}) {
            SCOPED_TRACE("a link to " + target + ", flags " + std::to_string(flags));
            fixture::RemoveTree(kPlantedUserDb);
            ASSERT_EQ(fixture::AsLocalUser([&] { return symlink(target.c_str(), kPlantedUserDb) == 0 ? 0 : 1; }), 0);
            PQLIBBDB pDb = QLIBCBdbOpen(kPlantedUserDb, flags, 0);
            if (pDb) {
                bdbtest::Set(pDb, "PLANTED", "written through the name");
                QLIBCBdbClose(pDb);
            }
            EXPECT_EQ(pDb != nullptr, (flags & O_CREAT) != 0);
            EXPECT_TRUE(fixture::ReadFile(otherDb) == otherBytes) << "root's other database was changed";
            EXPECT_TRUE(fixture::ReadFile(emptyFile).empty()) << "root's empty file was written";
        }
    }
}

TEST(PlantedDatabaseNames, ARebuiltPartReplacesWhatWasPlantedAtTheLiveName)
{
    const std::string tmpPrefix = "/tmp/.db.user.tmp.4242";
    const std::string livePrefix = "/tmp/.db.user";
    const char *const rgszSuffix[] = {".name.2668", ".misc.2668"};
    for (fixture::Plant plant : fixture::AllPlants()) {
        SCOPED_TRACE(fixture::PlantName(plant));
        fixture::RootFile target = fixture::MakeRootFile("/tmp/.qorv.root-only");
        for (const char *szSuffix : rgszSuffix) {
            fixture::RemoveTree(livePrefix + szSuffix);
            fixture::PlantAt(plant, livePrefix + szSuffix, target);
            PQLIBBDB pDb = QLIBCBdbOpen((tmpPrefix + szSuffix).c_str(), O_RDWR | O_CREAT, 0);
            ASSERT_NE(pDb, nullptr);
            ASSERT_EQ(QLIBCBdbClose(pDb), 0);
        }
        ASSERT_EQ(QLIBCBdbPartsRename(tmpPrefix.c_str(), livePrefix.c_str(), rgszSuffix, 2), 0);
        for (const char *szSuffix : rgszSuffix) {
            struct stat st;
            ASSERT_EQ(lstat((livePrefix + szSuffix).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1) << livePrefix << szSuffix;
        }
        EXPECT_EQ(fixture::RootFileChange(target), "");
        EXPECT_FALSE(fixture::Exists(fixture::kDanglingTarget));
    }
}
