// The folder state of a path: a folder, missing, or not to be examined.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_share.h"

namespace
{

TEST(ShareFolderState, FoldersMissingPathsAndPathsThatCannotBeExamined)
{
    fixture::MakeDirs("/volume1/photo");
    fixture::WriteFile("/volume1/file", "");
    fixture::RemoveTree("/volume1/link");
    fixture::RemoveTree("/volume1/loop");
    ASSERT_EQ(symlink("/volume1/photo", "/volume1/link"), 0);
    ASSERT_EQ(symlink("/volume1/loop", "/volume1/loop"), 0);
    struct Case {
        const char *path;
        int state;
    } cases[] = {
        {"/volume1/photo", 1},       {"/volume1/link", 1}, // a link to a folder is the folder
        {"/volume1/file", 0},                              // not a folder
        {"/volume1/missing", 0},                           // does not exist
        {"/volume9/photo", 0},                             // nor its parent
        {"/volume1/file/photo", -1},                       // a file in the way: cannot be examined
        {"/volume1/loop", -1},                             // a loop of links
    };
    for (const auto &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVShareCheckFolderState(c.path), c.state) << c.path;
        EXPECT_EQ(QLIBCErrGet(), 0) << "no code for " << c.path;
    }
    for (const char *szBad : {static_cast<const char *>(nullptr), "", "/", "volume1/photo"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVShareCheckFolderState(szBad), -1) << (szBad ? szBad : "(null)");
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
}

} // namespace
