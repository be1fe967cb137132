// The migrated system every migration test starts from: a whole walk of
// both tables from build 1 succeeds on it and changes nothing, so a case
// that changes something changed it through its own old files.
#include <gtest/gtest.h>

#include "fixture_tree.h"

TEST(MigratedSystem, AWalkOfEveryRowChangesNothing)
{
    fixture::LayOutMigratedSystem();
    fixture::Tree before = fixture::SnapshotTree();
    auto r = fixture::ConfigUpgrade("all", 1);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fixture::TreeDifference(fixture::SnapshotTree(), before), "");
    EXPECT_TRUE(fixture::SyslogHas("Original version number before upgrade: 1, event: all"));
}
