// Writing key=value files: which lines a write replaces, drops or appends,
// the safe rewrite (owner, mode, no temporary file left, the old file kept
// on failure), and files that are missing or cannot be read.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

// Kept inside its own folder so that Leftovers can spot any temporary file the rewrite might leave
// beside it.
const char *kRewrittenFile = "/tmp/kv/test.conf";

// Names in the file's folder other than the file itself.
std::vector<std::string> Leftovers(const std::string &dir = "/tmp/kv", const std::string &keep = "test.conf")
{
    std::vector<std::string> names;
    // A missing folder yields an empty list and so passes as having no leftovers.
    DIR *d = opendir(dir.c_str());
    if (!d) {
        return names;
    }
    // Skips ".", ".." and the kept file's own name. Anything else, such as a temporary copy, is
    // reported.
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != keep) {
            names.push_back(name);
        }
    }
    closedir(d);
    return names;
}

// One rewrite case: the file before the call, the key and value to set, the format (nullptr writes
// k=v, QLIB_INFO_FORMAT quotes the value), and the exact file after it.
struct SetCase {
    const char *before;
    const char *key;
    const char *value;
    const char *format;
    const char *after;
};

// The first line of the key takes the new value, and later lines of the same key are dropped:
// "k=1\nx=y\nk=3" becomes "k=2\nx=y\n". A key not found is appended, after a line feed is added to
// an unterminated last line. " k =1" keeps its text up to the '=' and becomes " k =2". The
// replaced CRLF line ends with LF alone, while other lines keep their CR.
TEST(KeyValueRewrite, SetKeyValueReplacesTheFirstLineDropsLaterOnesOrAppends)
{
    const SetCase cases[] = {
        {"k=1\nx=y\nk=3", "k", "2", nullptr, "k=2\nx=y\n"},
        {"a=b", "z", "1", nullptr, "a=b\nz=1\n"},
        {"a=b\n", "z", "1", nullptr, "a=b\nz=1\n"},
        {"", "z", "1", nullptr, "z=1\n"},
        {" k =1\n", "k", "2", nullptr, " k =2\n"},
        {"#k=1\nk\n", "k", "v", QLIB_INFO_FORMAT, "#k=1\nk=\"v\"\n"},
        {"a=1\r\nk=\"old\"\r\nb=2\r\n", "k", "new", QLIB_INFO_FORMAT, "a=1\r\nk=\"new\"\nb=2\r\n"},
        {"k=1\n", "k", "a=b \"c\"", nullptr, "k=a=b \"c\"\n"},
        // The key's text elsewhere in a line does not make it the key's.
        {"x=k k\nkk=0\nk=1\nk k=2\n", "k", "3", nullptr, "x=k k\nkk=0\nk=3\nk k=2\n"},
        {"ak=1", "k", "2", nullptr, "ak=1\nk=2\n"},
    };
    // Each case must return 1, produce the exact bytes and leave no extra file in the folder.
    for (const SetCase &c : cases) {
        fixture::WriteFile(kRewrittenFile, c.before);
        EXPECT_EQ(QLIBCFileSetKeyValue(kRewrittenFile, c.key, c.value, c.format), 1) << c.before;
        EXPECT_EQ(fixture::ReadFile(kRewrittenFile), c.after) << c.before;
        EXPECT_TRUE(Leftovers().empty()) << c.before;
    }
}

// A NUL byte ends a line's text: what follows it is no key, and the line
// goes out byte for byte.
TEST(KeyValueRewrite, SetKeyValueKeepsLinesWithNulBytesAsTheyAre)
{
    using namespace std::string_literals;
    // "a=1\0k=9" is one line whose text ends at the NUL, so its "k=9" is not taken as the key.
    // Only "k=1" is replaced, and "b=\0" is copied out unchanged.
    const std::string before = "a=1\0k=9\nk=1\nb=\0\n"s;
    fixture::WriteFile(kRewrittenFile, before);
    EXPECT_EQ(QLIBCFileSetKeyValue(kRewrittenFile, "k", "2", nullptr), 1);
    EXPECT_EQ(fixture::ReadFile(kRewrittenFile), "a=1\0k=9\nk=2\nb=\0\n"s);
}

// Each value overwrites the same key and must read back with its length + 1 as the return. The
// quotes that the info format adds keep " spaced " blanks and the empty value intact, and "#hash"
// is read as a value rather than a comment line.
TEST(KeyValueRewrite, AWrittenValueReadsBackUnchanged)
{
    fixture::WriteFile(kRewrittenFile, "a=1\n");
    const char *values[] = {"plain", "", " spaced ", "with=equals", "quote\"inside", "#hash"};
    for (const char *v : values) {
        ASSERT_EQ(QLIBCFileSetKeyValue(kRewrittenFile, "key", v, QLIB_INFO_FORMAT), 1);
        // Zeroed each round, so a short or failed read cannot pass on the previous value.
        char szBuf[64] = {};
        int ret = QLIBCFileGetKeyValue(kRewrittenFile, "key", szBuf, sizeof(szBuf), 0);
        // The info format quotes the value, so blanks and "" survive.
        EXPECT_EQ(ret, static_cast<int>(strlen(v)) + 1) << v;
        EXPECT_STREQ(szBuf, v);
    }
}

// Three writers in turn, and afterwards the owner, group and mode, including the set-user-ID bit,
// must be those of the original file. Changing the owner to 123:456 needs a privileged process.
TEST(KeyValueRewrite, TheRewriteKeepsOwnerGroupAndModeAndLeavesNoTemporaryFile)
{
    fixture::WriteFile(kRewrittenFile, "a=1\nb=2\n", 0640);
    ASSERT_EQ(chown(kRewrittenFile, 123, 456), 0);
    // Set after chown, because chown can clear the set-user-ID bit.
    ASSERT_EQ(chmod(kRewrittenFile, 04640), 0);
    ASSERT_EQ(QLIBCFileSetKeyValue(kRewrittenFile, "b", "3", nullptr), 1);
    ASSERT_EQ(QLIBCFileRemoveKey(kRewrittenFile, "a"), 1);
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    QLIBCSzHashSetValue(&psh, "c", "4");
    ASSERT_EQ(QLIBCFileSetKeys(kRewrittenFile, psh, nullptr, nullptr), 1);
    QLIBCSzHashFree(psh);
    struct stat st;
    ASSERT_EQ(stat(kRewrittenFile, &st), 0);
    EXPECT_EQ(st.st_uid, 123u);
    EXPECT_EQ(st.st_gid, 456u);
    // The 07777 mask keeps permission and special bits and drops the file type bits from st_mode.
    EXPECT_EQ(st.st_mode & 07777, 04640u);
    EXPECT_EQ(fixture::ReadFile(kRewrittenFile), "b=3\nc=4\n");
    EXPECT_TRUE(Leftovers().empty());
}

// A missing file in an existing folder is created holding only the new line. A missing folder is
// not created, and the call fails with ERR_OPEN.
TEST(KeyValueRewrite, AMissingFileIsCreatedWithTheOneLine)
{
    fixture::MakeDirs("/tmp/kv");
    ASSERT_EQ(QLIBCFileSetKeyValue(kRewrittenFile, "k", "v", QLIB_INFO_FORMAT), 1);
    EXPECT_EQ(fixture::ReadFile(kRewrittenFile), "k=\"v\"\n");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/kv/no/such/dir.conf", "k", "v", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
}

// An existing file that cannot be read must not be emptied by a writer:
// only a missing file is created. Run as an unprivileged user, for whom a
// file of mode 0200 can be written but not read.
TEST(KeyValueRewrite, AnExistingUnreadableFileIsLeftAsItWas)
{
    // Mode 0200 lets the owner write the file but not read it; the owner becomes the uid the child
    // switches to.
    fixture::WriteFile(kRewrittenFile, "keep=1\n", 0200);
    ASSERT_EQ(chown(kRewrittenFile, 65534, 65534), 0);
    // The folder is opened to everyone so that the child could create a temporary file there. The
    // refusal can then only come from the unreadable file.
    ASSERT_EQ(chmod("/tmp/kv", 0777), 0);
    // Forked so the identity drop stays in the child and the test process keeps its privileges for
    // the checks that follow.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, because after setresuid gives up root, setresgid would be
        // refused. Exit code 100 marks a failed drop, apart from result bits 1 and 2.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
            _exit(100);
        }
        int code = 0;
        QLIBCErrSetCode(0);
        if (QLIBCFileSetKeyValue(kRewrittenFile, "k", "v", nullptr) != -1 || QLIBCErrGet() != ERR_OPEN) {
            code |= 1;
        }
        PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
        QLIBCSzHashSetValue(&psh, "k", "v");
        if (QLIBCFileSetKeys(kRewrittenFile, psh, nullptr, nullptr) != -1 || QLIBCErrGet() != ERR_OPEN) {
            code |= 2;
        }
        QLIBCSzHashFree(psh);
        // _exit skips atexit handlers and stdio flushing, so the child does not run the parent's
        // test framework teardown.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal fails here instead of being read as an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bit 1: QLIBCFileSetKeyValue, bit 2: QLIBCFileSetKeys did not fail with "
                                         "0x0900 on an unreadable file";
    // Read by the privileged parent; the one line must still be there and no temporary file may
    // remain.
    EXPECT_EQ(fixture::ReadFile(kRewrittenFile), "keep=1\n");
    EXPECT_TRUE(Leftovers().empty());
}

// "k=1", " k = 3" and the bare "k" are removed, giving 3, and "#k=4" is a comment and stays. When
// nothing matches, the call returns 0 with ERR_NOT_FOUND and must not rewrite the file.
TEST(KeyValueRewrite, RemoveKeyDropsEveryLineOfTheKeyOrLeavesTheFileUntouched)
{
    fixture::WriteFile(kRewrittenFile, "k=1\nx=2\n k = 3\n#k=4\nk\n");
    EXPECT_EQ(QLIBCFileRemoveKey(kRewrittenFile, "k"), 3);
    EXPECT_EQ(fixture::ReadFile(kRewrittenFile), "x=2\n#k=4\n");

    struct stat before;
    ASSERT_EQ(stat(kRewrittenFile, &before), 0);
    // Waits so that a rewrite would give a different inode or modification time.
    usleep(20000);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileRemoveKey(kRewrittenFile, "absent"), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    struct stat after;
    ASSERT_EQ(stat(kRewrittenFile, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was rewritten although no line matched";
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_TRUE(Leftovers().empty());

    // A file that cannot be opened leaves the error record as it was.
    QLIBCErrSet(ERR_DB_END, "mark.cpp", 1);
    EXPECT_EQ(QLIBCFileRemoveKey("/tmp/kv/none.conf", "k"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_DB_END);
}

// The first "a" line is replaced and " b =2" is dropped. "a=dup" stays, because "a" leaves the set
// hash once it is found. The empty key is skipped and "new" is appended after "last=x" with a line
// feed added. The return of 3 counts these three changes, and "gone", which is not in the file, is
// no change.
TEST(KeyValueRewrite, SetKeysReplacesDropsAndAppendsInOneRewrite)
{
    fixture::WriteFile(kRewrittenFile, "# head\na=1\n b =2\nc=3\na=dup\n\nlast=x");
    PQLIBSZHASH pshSet = QLIBCSzHashAlloc(0);
    PQLIBSZHASH pshDrop = QLIBCSzHashAlloc(0);
    QLIBCSzHashSetValue(&pshSet, "a", "10");
    QLIBCSzHashSetValue(&pshSet, "new", "n");
    // An empty key is not written; the expected file has no line for it.
    QLIBCSzHashSetValue(&pshSet, "", "skipped");
    QLIBCSzHashSetValue(&pshDrop, "b", "");
    QLIBCSzHashSetValue(&pshDrop, "gone", "");
    // a replaced, b dropped, new appended.
    EXPECT_EQ(QLIBCFileSetKeys(kRewrittenFile, pshSet, pshDrop, QLIB_INFO_FORMAT), 3);
    EXPECT_EQ(fixture::ReadFile(kRewrittenFile), "# head\na=\"10\"\nc=3\na=dup\n\nlast=x\nnew=\"n\"\n");
    // Keys found in the file were taken out of the hashes.
    EXPECT_EQ(QLIBCSzHashGetValue(pshSet, "a"), nullptr);
    EXPECT_STREQ(QLIBCSzHashGetValue(pshSet, "new"), "n");
    EXPECT_EQ(QLIBCSzHashGetValue(pshDrop, "b"), nullptr);
    EXPECT_NE(QLIBCSzHashGetValue(pshDrop, "gone"), nullptr);
    QLIBCSzHashFree(pshSet);
    QLIBCSzHashFree(pshDrop);
    EXPECT_TRUE(Leftovers().empty());
}

// umask 077 alone would give 0600. The created file must be 0644 all the same.
TEST(KeyValueRewrite, SetKeysCreatesAMissingFileWithMode0644)
{
    fixture::MakeDirs("/tmp/kv");
    umask(077);
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    QLIBCSzHashSetValue(&psh, "a", "1");
    EXPECT_EQ(QLIBCFileSetKeys(kRewrittenFile, psh, nullptr, nullptr), 1);
    QLIBCSzHashFree(psh);
    EXPECT_EQ(fixture::ReadFile(kRewrittenFile), "a=1\n");
    struct stat st;
    ASSERT_EQ(stat(kRewrittenFile, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(Leftovers().empty());
}

// Two failures: a folder where the file should be fails with ERR_OPEN. A 64 KiB tmpfs holding a
// 40000-byte file has no room for a full second copy, so writing the new copy fails with
// ERR_WRITE, the original is left as it was and no partial copy remains.
TEST(KeyValueRewrite, AFailedRewriteLeavesTheOldFileAndNoTemporaryFile)
{
    // A folder in the file's place cannot be rewritten.
    fixture::MakeDirs("/tmp/kv/test.conf");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileSetKeyValue(kRewrittenFile, "k", "v", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);

    // A folder without room for the temporary file: the rename never happens.
    fixture::RemoveTree("/tmp/kv");
    fixture::MakeDirs("/tmp/small");
    // Mounting needs privileges; the assert stops the test if the small filesystem is missing.
    ASSERT_EQ(fixture::Run({"mount", "-t", "tmpfs", "-o", "size=64k", "none", "/tmp/small"}).exitCode, 0);
    std::string big = "a=" + std::string(40000, 'x') + "\n";
    fixture::WriteFile("/tmp/small/f.conf", big);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/small/f.conf", "b", "1", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_WRITE);
    EXPECT_EQ(fixture::ReadFile("/tmp/small/f.conf"), big);
    EXPECT_TRUE(Leftovers("/tmp/small", "f.conf").empty());
    fixture::Run({"umount", "/tmp/small"});
}

// A null path, a null value, a null key, or a null set hash all give -1 and ERR_BAD_PARAMETER. A
// null drop hash is accepted elsewhere in this file, so only the set hash is tested here.
TEST(KeyValueRewrite, WritersRefuseNullArguments)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileSetKeyValue(nullptr, "k", "v", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileSetKeyValue(kRewrittenFile, "k", nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileRemoveKey(kRewrittenFile, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileSetKeys(kRewrittenFile, nullptr, psh, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCSzHashFree(psh);
}

} // namespace
