// A key, section name or value holding a line feed or carriage return would
// end its line early and forge lines of its own: every writer of the
// key=value, section and line files refuses it and leaves the file as it
// was, not even rewritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "szhash_of.h"

namespace
{

// Inside its own folder, so the test can remove the file and check that no writer created it.
const char *kLineBreakFile = "/tmp/lines/test.conf";
// Holds a top-level key, sections [s] and [t], and a plain "tail line", so that every kind of
// writer below has a target to hit.
const char *kBefore = "a=1\n[s]\nk=v\n[t]\nx=y\ntail line\n";

// One writer call with a hostile text (hostile) where the file's record goes.
struct Writer {
    // Printed in failure messages to tell which writer broke.
    const char *name;
    // Puts the hostile text into the one argument the name describes and returns the writer's
    // result.
    std::function<int(const std::string &hostile)> write;
};

// Builds the hash, runs the writer with it and frees it whatever the result, so each lambda stays
// one expression with no leak.
int WithHash(std::initializer_list<std::pair<const char *, const char *>> pairs,
             const std::function<int(PQLIBSZHASH)> &fn)
{
    PQLIBSZHASH psh = SzHashOf(pairs);
    int ret = fn(psh);
    QLIBCSzHashFree(psh);
    return ret;
}

// One entry per argument that reaches the file: key, value, section name, or whole line text. A
// writer that checked only some of its arguments would fail here.
const Writer kWriters[] = {
    {"SetKeyValue value",
     [](const std::string &h) { return QLIBCFileSetKeyValue(kLineBreakFile, "a", h.c_str(), nullptr); }},
    {"SetKeyValue key",
     [](const std::string &h) { return QLIBCFileSetKeyValue(kLineBreakFile, h.c_str(), "1", nullptr); }},
    {"SetKeyValue info format",
     [](const std::string &h) { return QLIBCFileSetKeyValue(kLineBreakFile, "new", h.c_str(), QLIB_INFO_FORMAT); }},
    {"SetKeys value",
     [](const std::string &h) {
         return WithHash({{"a", "2"}, {"b", h.c_str()}},
                         [](PQLIBSZHASH p) { return QLIBCFileSetKeys(kLineBreakFile, p, nullptr, nullptr); });
     }},
    {"SetKeys key",
     [](const std::string &h) {
         return WithHash({{h.c_str(), "2"}},
                         [](PQLIBSZHASH p) { return QLIBCFileSetKeys(kLineBreakFile, p, nullptr, nullptr); });
     }},
    {"AddSection name",
     [](const std::string &h) {
         return WithHash({{"k", "v"}},
                         [&h](PQLIBSZHASH p) { return QLIBCFileAddSection(kLineBreakFile, h.c_str(), p, nullptr); });
     }},
    {"AddSection value",
     [](const std::string &h) {
         return WithHash({{"k", h.c_str()}},
                         [](PQLIBSZHASH p) { return QLIBCFileAddSection(kLineBreakFile, "n", p, nullptr); });
     }},
    {"SetSection new name",
     [](const std::string &h) {
         return WithHash({{"k", "v"}}, [&h](PQLIBSZHASH p) {
             return QLIBCFileSetSection(kLineBreakFile, "s", h.c_str(), p, nullptr);
         });
     }},
    {"SetSection key",
     [](const std::string &h) {
         return WithHash({{h.c_str(), "v"}},
                         [](PQLIBSZHASH p) { return QLIBCFileSetSection(kLineBreakFile, "s", nullptr, p, nullptr); });
     }},
    {"ModifySection value",
     [](const std::string &h) {
         return WithHash({{"k", h.c_str()}}, [](PQLIBSZHASH p) {
             // A custom format with a tab prefix and quoted value, so the check is on the value
             // itself and not only on the default format.
             return QLIBCFileModifySection(kLineBreakFile, "t", nullptr, p, QLIB_SECTION_REPLACE, "\t%s=\"%s\"\n");
         });
     }},
    {"SetSectionValue value",
     [](const std::string &h) {
         return QLIBCFileSetSectionValue(kLineBreakFile, "s", "k", h.c_str(), QLIB_KV_FORMAT);
     }},
    {"SetSectionValue key",
     [](const std::string &h) {
         return QLIBCFileSetSectionValue(kLineBreakFile, "s", h.c_str(), "v", QLIB_KV_FORMAT);
     }},
    {"SetLine", [](const std::string &h) { return QLIBCFileSetLine(kLineBreakFile, "tail", h.c_str(), 0); }},
    {"AddLine before", [](const std::string &h) { return QLIBCFileAddLine(kLineBreakFile, "tail", h.c_str(), 0); }},
    {"AddLine at the top",
     [](const std::string &h) { return QLIBCFileAddLine(kLineBreakFile, nullptr, h.c_str(), 0); }},
    {"AddLine at the end",
     [](const std::string &h) { return QLIBCFileAddLine(kLineBreakFile, nullptr, h.c_str(), QLIB_LINE_AFTER); }},
};

// A line feed, a lone carriage return, CRLF, and breaks at the start and end of the text. Any one
// of them would end the line early, so any one must be refused.
const char *kHostile[] = {"v\n[forged]\nk=v", "v\nroot=1", "v\rroot=1", "v\r\n", "\nv", "v\n"};

// Left zeroed when stat fails, so a missing file compares as all-zero fields.
struct stat StatOf(const char *szPath)
{
    struct stat st = {};
    stat(szPath, &st);
    return st;
}

// For every writer and text, the call must return -1 with ERR_BAD_PARAMETER, and the file must
// stay the same in content, inode and change time.
TEST(LineBreakRefusal, EveryWriterRefusesATextThatWouldEndItsLine)
{
    for (const Writer &w : kWriters) {
        for (const char *szHostile : kHostile) {
            fixture::WriteFile(kLineBreakFile, kBefore);
            struct stat before = StatOf(kLineBreakFile);
            // Long enough that an in-place rewrite would give a later change time than the one
            // taken before.
            usleep(10000); // a rewrite would show in the change time
            QLIBCErrSetCode(0);
            EXPECT_EQ(w.write(szHostile), -1) << w.name << " with " << szHostile;
            EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << w.name;
            EXPECT_EQ(fixture::ReadFile(kLineBreakFile), kBefore) << w.name << " with " << szHostile;
            struct stat after = StatOf(kLineBreakFile);
            // A new inode shows a rename over the file; an unchanged inode with a new ctime shows
            // a write in place.
            EXPECT_EQ(after.st_ino, before.st_ino) << w.name << ": the file was replaced";
            EXPECT_TRUE(after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                        after.st_ctim.tv_nsec == before.st_ctim.tv_nsec)
                << w.name << ": the file was changed";
        }
    }
}

// A writer that would create a missing file creates nothing when it refuses.
TEST(LineBreakRefusal, AMissingFileIsNotCreatedByARefusedWrite)
{
    for (const Writer &w : kWriters) {
        // Removed before each writer, so a creation by one writer cannot be blamed on another.
        unlink(kLineBreakFile);
        EXPECT_EQ(w.write("x\ny"), -1) << w.name;
        EXPECT_NE(access(kLineBreakFile, F_OK), 0) << w.name << " created the file";
    }
}

// The same texts without the line break still go through each writer.
TEST(LineBreakRefusal, TextsWithQuotesBracketsAndSeparatorsStillWrite)
{
    // Quotes, brackets, '=', ':' and a tab must all be accepted. The check is >= 0 rather than a
    // fixed count, so any non-failing result passes.
    for (const Writer &w : kWriters) {
        fixture::WriteFile(kLineBreakFile, kBefore);
        EXPECT_GE(w.write("q\"[b]=c:d\t"), 0) << w.name;
    }
}

// Refused output must leave the stream empty: neither the section header nor any earlier pair is
// written. The second call refuses a CR in the section name even with no hash.
TEST(LineBreakRefusal, HashToFileWritesNothingToTheStream)
{
    char szBuf[256] = {};
    FILE *fp = fmemopen(szBuf, sizeof(szBuf), "w");
    ASSERT_NE(fp, nullptr);
    PQLIBSZHASH psh = SzHashOf({{"k", "v\n[x]"}});
    EXPECT_EQ(QLIBCSzHashToFile(fp, "s", psh, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBCSzHashToFile(fp, "s\r", nullptr, nullptr), -1);
    fclose(fp);
    // fclose flushes the stream, so anything written would now be in the zeroed buffer.
    EXPECT_STREQ(szBuf, "");
    QLIBCSzHashFree(psh);
}

} // namespace
