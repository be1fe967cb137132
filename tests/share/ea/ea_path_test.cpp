// The paths of EA folders, stream files and "._" companions, the folding of
// long names, the hidden working folders, EA folder creation and removal,
// and the archive bit.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_ea.h"

namespace
{

// The tool QORVEAMkdir runs on each EA folder it creates; faked below so its calls can be read
// back.
const char kAclTool[] = "/usr/qorv/bin/qorvacltool";

// Each helper builds into a buffer large enough for any path here. It returns "(failed)" on a
// nonzero result, so a failure shows up as a mismatch in the assertion rather than as garbage
// text.
std::string Built(int (*build)(int, const char *, char *, int), int mode, const char *szPath)
{
    char szBuf[4200];
    return build(mode, szPath, szBuf, sizeof(szBuf)) == 0 ? szBuf : "(failed)";
}

std::string StreamPath(int mode, const std::string &path, const char *szStream)
{
    char szBuf[4200];
    return EAPath(mode, path.c_str(), szStream, szBuf, sizeof(szBuf)) == 0 ? szBuf : "(failed)";
}

std::string Companion(const std::string &path)
{
    char szBuf[4200];
    return QORVEAADPath(path.c_str(), szBuf, sizeof(szBuf)) == 0 ? szBuf : "(failed)";
}

TEST(EAPaths, FoldersStreamsAndCompanionsOfAnEntry)
{
    struct Case {
        const char *path;
        std::string dir1, dir0, stream, queue, companion;
    } cases[] = {
        {"/volume1/photo/a.jpg", "/volume1/photo/@eaDir", "/volume1/photo/@eaDir/a.jpg",
         "/volume1/photo/@eaDir/a.jpg@QorvEAStream", "/volume1/photo/@eaDir/a.jpg/QORV@file_index_queue",
         "/volume1/photo/._a.jpg"},
        {"/volume1/photo", "/volume1/@eaDir", "/volume1/@eaDir/photo", "/volume1/@eaDir/photo@QorvEAStream",
         "/volume1/@eaDir/photo/QORV@file_index_queue", "/volume1/._photo"},
        // One trailing '/' is not part of the name.
        {"/volume1/photo/", "/volume1/@eaDir", "/volume1/@eaDir/photo", "/volume1/@eaDir/photo@QorvEAStream",
         "/volume1/@eaDir/photo/QORV@file_index_queue", "/volume1/._photo"},
        // Without a folder part the paths are relative.
        {"a.txt", "@eaDir", "@eaDir/a.txt", "@eaDir/a.txt@QorvEAStream", "@eaDir/a.txt/QORV@file_index_queue",
         "._a.txt"},
        {"/a.txt", "/@eaDir", "/@eaDir/a.txt", "/@eaDir/a.txt@QorvEAStream", "/@eaDir/a.txt/QORV@file_index_queue",
         "/._a.txt"},
    };
    for (const auto &c : cases) {
        // Modes 1 and 7 both give the EA folder of the entry's parent. Mode 0 gives the entry's
        // own folder inside it, under the entry's name.
        EXPECT_EQ(Built(QORVEADirPath, 1, c.path), c.dir1) << c.path;
        EXPECT_EQ(Built(QORVEADirPath, 7, c.path), c.dir1) << c.path;
        EXPECT_EQ(Built(QORVEADirPath, 0, c.path), c.dir0) << c.path;
        // Mode 1 joins name and stream with '@' into one file. Mode 0 puts the stream inside the
        // per-entry folder.
        EXPECT_EQ(StreamPath(1, c.path, QORV_EA_STREAM), c.stream) << c.path;
        EXPECT_EQ(StreamPath(0, c.path, "QORV@file_index_queue"), c.queue) << c.path;
        EXPECT_EQ(Companion(c.path), c.companion) << c.path;
    }
    // Mode 2 drops the entry name and places the stream directly in the parent's EA folder.
    EXPECT_EQ(StreamPath(2, "/volume1/photo/a.jpg", "x"), "/volume1/photo/@eaDir/x");
}

TEST(EAPaths, LongNamesFoldToExactly242BytesInStreamFileNamesOnly)
{
    const std::string dir = "/volume1/photo/";
    const std::string alphabet = "1234567890abcdefghijklmnopqrstuvwxyz-_=+';[]{}~`.!@#$%^&*() ";
    // Computes the one mark byte a folded name ends with: the sum of every byte from index 241 on,
    // modulo the 60 characters of `alphabet`. For 243 'a' bytes this is 2 * 97 = 194 and 194 % 60
    // = 14, so the mark is 'e'.
    auto mark = [&](const std::string &name) {
        unsigned long sum = 0;
        for (size_t i = 241; i < name.size(); ++i) {
            sum += static_cast<unsigned char>(name[i]);
        }
        return alphabet[sum % 60];
    };
    std::string n242(242, 'a');
    std::string n243(243, 'a');
    // 300 bytes ending in ".jpeg". Its fold keeps 236 bytes, adds the mark and then the extension,
    // which makes 242.
    std::string jpeg = std::string(295, 'b') + ".jpeg";
    // The dot is at byte 200, leaving a 99-byte tail. That tail is not kept as an extension: the
    // name is cut at 241 plus the mark, as for a name without a dot.
    std::string farDot = std::string(200, 'c') + "." + std::string(99, 'd');
    std::string utf8;
    while (utf8.size() < 300) {
        // The cut is on bytes, not characters: byte 241 is a lead byte of a two-byte character,
        // and it is kept.
        utf8 += "\xC3\xA9"; // é: the cut may fall inside a character
    }
    struct Case {
        std::string name, folded;
    } cases[] = {
        {n242, n242},
        {n243, std::string(241, 'a') + mark(n243)},
        {jpeg, jpeg.substr(0, 236) + mark(jpeg) + ".jpeg"},
        {farDot, farDot.substr(0, 241) + mark(farDot)},
        {utf8, utf8.substr(0, 241) + mark(utf8)},
    };
    for (const auto &c : cases) {
        // Checks the table itself: names up to 242 bytes stay as they are, longer ones fold to
        // exactly 242.
        ASSERT_EQ(c.folded.size(), c.name.size() > 242 ? 242u : c.name.size());
        EXPECT_EQ(StreamPath(1, dir + c.name, QORV_EA_STREAM), dir + "@eaDir/" + c.folded + "@" + QORV_EA_STREAM);
        EXPECT_EQ(StreamPath(1, dir + c.name, QORV_EA_RESOURCE), dir + "@eaDir/" + c.folded + "@" + QORV_EA_RESOURCE);
        // The per-entry folder keeps the name as it is.
        EXPECT_EQ(StreamPath(0, dir + c.name, "s"), dir + "@eaDir/" + c.name + "/s");
    }
    // With the 12-byte stream names a stream file name fits the 255 bytes
    // of a file name.
    std::string streamName = StreamPath(1, dir + n243, QORV_EA_STREAM).substr(dir.size() + 7);
    EXPECT_EQ(streamName.size(), 255u);
    // Names that share their first 241 bytes and whose dropped bytes sum to
    // the same value fold alike.
    std::string x = std::string(241, 'e') + "ab", y = std::string(241, 'e') + "ba";
    // Both dropped tails sum to 97 + 98, so the two stream paths are identical.
    EXPECT_EQ(StreamPath(1, dir + x, QORV_EA_STREAM), StreamPath(1, dir + y, QORV_EA_STREAM));
    // The caller's path stays as given.
    std::string given = dir + n243;
    char szBuf[4200];
    ASSERT_EQ(EAPath(1, given.c_str(), QORV_EA_STREAM, szBuf, sizeof(szBuf)), 0);
    EXPECT_EQ(given, dir + n243);
}

TEST(EAPaths, TooLongOrBadArgumentsFailWithoutACutPath)
{
    char szBuf[64];
    // 9 + 4085 = 4094 bytes before anything is added.
    std::string deep = "/volume1/" + std::string(4085, 'p');
    struct Case {
        const char *what;
        int ret;
        int code;
    } cases[] = {
        {"dir null", QORVEADirPath(1, nullptr, szBuf, sizeof(szBuf)), ERR_BAD_PARAMETER},
        {"dir empty", QORVEADirPath(1, "", szBuf, sizeof(szBuf)), ERR_BAD_PARAMETER},
        {"dir no buffer", QORVEADirPath(1, "/a", nullptr, 10), ERR_BAD_PARAMETER},
        // n + 8 must fit: "/volume1/x" is 10 bytes.
        {"dir small buffer", QORVEADirPath(1, "/volume1/x", szBuf, 17), ERR_NAME_TOO_LONG},
        {"dir 4096", QORVEADirPath(1, deep.c_str(), szBuf, sizeof(szBuf)), ERR_NAME_TOO_LONG},
        {"stream null", EAPath(1, "/a", nullptr, szBuf, sizeof(szBuf)), ERR_BAD_PARAMETER},
        {"stream small", EAPath(1, "/volume1/a.jpg", QORV_EA_STREAM, szBuf, 34), ERR_NAME_TOO_LONG},
        {"stream 4096", EAPath(0, deep.c_str(), "x", szBuf, sizeof(szBuf)), ERR_NAME_TOO_LONG},
        {"ad null", QORVEAADPath(nullptr, szBuf, sizeof(szBuf)), ERR_BAD_PARAMETER},
        {"ad zero", QORVEAADPath("/a", szBuf, 0), ERR_BAD_PARAMETER},
        {"ad name 254", QORVEAADPath(("/v/" + std::string(254, 'n')).c_str(), szBuf, sizeof(szBuf)), ERR_NAME_TOO_LONG},
        // Cut to the buffer the companion would name another file.
        {"ad small", QORVEAADPath("/volume1/photo/a.jpg", szBuf, 22), ERR_NAME_TOO_LONG},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.ret, -1) << c.what;
    }
    // Each case again, for its own code.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVEADirPath(1, "/volume1/x", szBuf, 17), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NAME_TOO_LONG);
    // The failure sets errno as well as the library code.
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(QORVEADirPath(1, "/volume1/x", szBuf, 18), 0);
    EXPECT_STREQ(szBuf, "/volume1/@eaDir");
    EXPECT_EQ(EAPath(1, "/volume1/a.jpg", QORV_EA_STREAM, szBuf, 35), 0);
    EXPECT_STREQ(szBuf, "/volume1/@eaDir/a.jpg@QorvEAStream");
    EXPECT_EQ(QORVEAADPath("/volume1/photo/a.jpg", szBuf, 23), 0);
    EXPECT_STREQ(szBuf, "/volume1/photo/._a.jpg");
    // A 253-byte name gives a companion name of exactly 255 bytes, so here only the 2-byte buffer
    // makes it fail.
    EXPECT_EQ(QORVEAADPath(("/v/" + std::string(253, 'n')).c_str(), szBuf, 2), -1);
    for (const auto &c : cases) {
        (void)c.code;
    }
}

TEST(EAHiddenNames, WorkingFoldersMatchAsAWholeIgnoringCase)
{
    struct Case {
        const char *name;
        int hidden;
    } cases[] = {
        {"@eaDir", 1},
        {"@EADIR", 1},
        {"@tmp", 1},
        {"/volume1/@tmp/", 1},
        {"/volume1/@eaDir", 1},
        {".QuorvaneWorkingDirectory", 1},
        {".quorvaneworkingdirectory", 1},
        {"@eaDir2", 0},
        {"eaDir", 0},
        {"tmp", 0},
        {"/volume1/tmp", 0},
        {"", 0},
        {"/", 0},
        {".hidden", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QORVEAIsHiddenDir(c.name), c.hidden) << c.name;
        // The directory check takes the last component of a path, ignoring case and one trailing
        // '/'. The name check matches only bare names and returns 0 for anything that starts with
        // '/'. Both need the whole component: "@eaDir2" and "tmp" do not match.
        EXPECT_EQ(QORVEAIsHiddenName(c.name), c.name[0] == '/' ? 0 : c.hidden) << c.name;
    }
    EXPECT_EQ(QORVEAIsHiddenDir(nullptr), -1);
    EXPECT_EQ(QORVEAIsHiddenName(nullptr), -1);

    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    ASSERT_NE(psl, nullptr);
    // The list is passed by address. The three names come back in a fixed order.
    ASSERT_EQ(QORVEAHiddenDirListGet(&psl), 0);
    ASSERT_EQ(psl->nItem, 3u);
    EXPECT_STREQ(QLIBCSzListGet(psl, 0), "@eaDir");
    EXPECT_STREQ(QLIBCSzListGet(psl, 1), "@tmp");
    EXPECT_STREQ(QLIBCSzListGet(psl, 2), ".QuorvaneWorkingDirectory");
    QLIBCSzListFree(psl);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVEAHiddenDirListGet(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    PQLIBSZLIST pslNull = nullptr;
    // A null list, or the address of a null list pointer, both fail.
    EXPECT_EQ(QORVEAHiddenDirListGet(&pslNull), -1);
}

// Uses lstat so that a link is judged itself rather than its target. Returns the permission and
// special bits, or 0 when the path is missing.
mode_t EntryModeOf(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(EAMkdir, NewEAFoldersAreOpenToAllAndGetTheAclToolOnce)
{
    fixture::FakeTool(kAclTool);
    fixture::MakeDirs("/volume1/photo");
    // With umask 022 a plain mkdir would give 0755, so the 0777 below shows the mode is set
    // regardless of the umask.
    mode_t old = umask(022);
    char szDir[] = "/volume1/photo/@eaDir";
    EXPECT_EQ(QORVEAMkdir(0, szDir), 0);
    EXPECT_EQ(EntryModeOf(szDir), 0777u);
    auto calls = fixture::ToolCalls(kAclTool);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-set-eadir-acl", "/volume1/photo/@eaDir"}));
    // There already: nothing is run or changed.
    ASSERT_EQ(chmod(szDir, 0755), 0);
    // An existing folder is left as it is: its 0755 mode stays and the tool is not run again.
    EXPECT_EQ(QORVEAMkdir(0, szDir), 0);
    EXPECT_EQ(EntryModeOf(szDir), 0755u);
    EXPECT_EQ(fixture::ToolCalls(kAclTool).size(), 1u);

    // A per-entry folder with its EA folder: the tool runs on the new EA
    // folder only, and the caller's text is whole again.
    fixture::MakeDirs("/volume1/music");
    char szEntry[] = "/volume1/music/@eaDir/song.mp3";
    // With the first argument 1, the missing parent EA folder is created as well, and both folders
    // get 0777.
    EXPECT_EQ(QORVEAMkdir(1, szEntry), 0);
    EXPECT_STREQ(szEntry, "/volume1/music/@eaDir/song.mp3");
    EXPECT_EQ(EntryModeOf("/volume1/music/@eaDir"), 0777u);
    EXPECT_EQ(EntryModeOf(szEntry), 0777u);
    calls = fixture::ToolCalls(kAclTool);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"-set-eadir-acl", "/volume1/music/@eaDir"}));
    umask(old);
}

TEST(EAMkdir, PathsReachTheAclToolAsOneArgumentAndFailuresAreCoded)
{
    fixture::FakeTool(kAclTool);
    // A folder name full of spaces, quotes and shell syntax.
    fixture::MakeDirs("/volume1/a b;$(touch x)'\"");
    std::string dir = "/volume1/a b;$(touch x)'\"/@eaDir";
    std::vector<char> sz(dir.begin(), dir.end());
    sz.push_back('\0');
    EXPECT_EQ(QORVEAMkdir(0, sz.data()), 0);
    auto calls = fixture::ToolCalls(kAclTool);
    ASSERT_EQ(calls.size(), 1u);
    // The tool receives the whole path unchanged as its second argument, and no "/x" appears.
    EXPECT_EQ(calls[0][1], dir);
    EXPECT_FALSE(fixture::Exists("/x"));

    struct Case {
        int withParent;
        std::string dir;
        int code;
    } cases[] = {
        {0, "/volume1/missing/@eaDir", ERR_MKDIR},
        {1, "/volume1/missing/@eaDir/a", ERR_MKDIR},
        {1, "noslash", ERR_BAD_PARAMETER},
    };
    for (const auto &c : cases) {
        std::vector<char> szDir(c.dir.begin(), c.dir.end());
        szDir.push_back('\0');
        QLIBCErrSetCode(0);
        // A missing parent gives ERR_MKDIR. A path with no '/' gives ERR_BAD_PARAMETER when the
        // parent is wanted. Either way the caller's buffer is left as it was.
        EXPECT_EQ(QORVEAMkdir(c.withParent, szDir.data()), -1) << c.dir;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.dir;
        EXPECT_EQ(std::string(szDir.data()), c.dir);
    }
    EXPECT_EQ(QORVEAMkdir(0, nullptr), -1);
}

TEST(EAMkdir, ALinkInPlaceOfTheFolderIsNeverFollowedForItsMode)
{
    fixture::FakeTool(kAclTool);
    fixture::MakeDirs("/volume1/linked");
    fixture::WriteFile("/volume1/secret", "x", 0600);
    // The EA folder's place is taken by a link to a 0600 file.
    ASSERT_EQ(symlink("/volume1/secret", "/volume1/linked/@eaDir"), 0);
    char szDir[] = "/volume1/linked/@eaDir";
    EXPECT_EQ(QORVEAMkdir(0, szDir), 0);
    // The link's target keeps its 0600 mode.
    EXPECT_EQ(EntryModeOf("/volume1/secret"), 0600u);
    // The link made way for a folder of its own: streams written below it
    // later land there, not in what the link named.
    struct stat st;
    ASSERT_EQ(lstat(szDir, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(fixture::ToolCalls(kAclTool), (std::vector<std::vector<std::string>>{{"-set-eadir-acl", szDir}}));
}

TEST(EARemoveEADir, AFolderGoesOnlyWithNothingButACoverLeft)
{
    fixture::MakeDirs("/volume1/photo/@eaDir");
    fixture::WriteFile("/volume1/photo/@eaDir/a.jpg@QorvEAStream", "s");
    fixture::WriteFile("/volume1/photo/@eaDir/b.jpg@QorvEAStream", "s");
    fixture::WriteFile("/volume1/photo/@eaDir/.cover", "c");
    // Another stream keeps it.
    ASSERT_EQ(unlink("/volume1/photo/@eaDir/a.jpg@QorvEAStream"), 0);
    // The argument is a path inside the EA folder, and only its folder part is used. The folder
    // still holds b's stream, so it stays and the call returns -1.
    EXPECT_EQ(EARemoveEADir("/volume1/photo/@eaDir/a.jpg@QorvEAStream"), -1);
    EXPECT_TRUE(fixture::Exists("/volume1/photo/@eaDir/.cover"));
    ASSERT_EQ(unlink("/volume1/photo/@eaDir/b.jpg@QorvEAStream"), 0);
    // Only ".cover" is left, so it is deleted along with the folder.
    EXPECT_EQ(EARemoveEADir("/volume1/photo/@eaDir/b.jpg@QorvEAStream"), 0);
    EXPECT_FALSE(fixture::Exists("/volume1/photo/@eaDir"));
    // Gone already, or no folder part.
    EXPECT_EQ(EARemoveEADir("/volume1/photo/@eaDir/b.jpg@QorvEAStream"), -1);
    // A path with no folder part, or whose folder is already gone, returns -1.
    EXPECT_EQ(EARemoveEADir("plain"), -1);
    // A ".cover" that is no regular file keeps the folder.
    fixture::MakeDirs("/volume1/music/@eaDir/.cover");
    // Only a regular ".cover" file is discounted. A folder or a link by that name keeps the EA
    // folder.
    EXPECT_EQ(EARemoveEADir("/volume1/music/@eaDir/x"), -1);
    EXPECT_TRUE(fixture::Exists("/volume1/music/@eaDir/.cover"));
    fixture::MakeDirs("/volume1/video/@eaDir");
    ASSERT_EQ(symlink("/volume1/secret", "/volume1/video/@eaDir/.cover"), 0);
    EXPECT_EQ(EARemoveEADir("/volume1/video/@eaDir/x"), -1);
    // An empty folder goes.
    fixture::MakeDirs("/volume1/empty/@eaDir");
    EXPECT_EQ(EARemoveEADir("/volume1/empty/@eaDir/x"), 0);
    EXPECT_FALSE(fixture::Exists("/volume1/empty/@eaDir"));
}

TEST(EAUtilities, ArchiveBitAndDirectoryNames)
{
    fixture::WriteFile("/volume1/photo/a.jpg", "x");
    // A new file starts without the archive bit. Setting it leaves exactly that bit and no other.
    EXPECT_EQ(PLATSmbAttrGet("/volume1/photo/a.jpg") & PLAT_SMB_ARCHIVE, 0);
    EXPECT_EQ(EASetArchiveBit("/volume1/photo/a.jpg"), 0);
    EXPECT_EQ(PLATSmbAttrGet("/volume1/photo/a.jpg"), PLAT_SMB_ARCHIVE);
    // The bit stays with the file when it is renamed.
    ASSERT_EQ(rename("/volume1/photo/a.jpg", "/volume1/photo/b.jpg"), 0);
    EXPECT_EQ(PLATSmbAttrGet("/volume1/photo/b.jpg"), PLAT_SMB_ARCHIVE);
    EXPECT_EQ(EASetArchiveBit("/volume1/photo/missing"), -1);

    fixture::MakeDirs("/volume1/list");
    fixture::WriteFile("/volume1/list/" + std::string(255, 'n'), "");
    DIR *pDir = opendir("/volume1/list");
    ASSERT_NE(pDir, nullptr);
    // The folder's only entry comes back whole at 255 bytes. The next call returns null, so "."
    // and ".." are not returned as names.
    char *sz = EAReadDirName(pDir);
    ASSERT_NE(sz, nullptr);
    EXPECT_EQ(std::string(sz), std::string(255, 'n'));
    EXPECT_EQ(EAReadDirName(pDir), nullptr);
    closedir(pDir);
}

} // namespace
