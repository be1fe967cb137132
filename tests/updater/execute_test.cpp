// The command runner the updater and the migrations share.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "updater.h"

TEST(Execute, ExitCodeDecides)
{
    struct {
        const char *cmd;
        int result;
        const char *logged; // the failure line's tail, or null
    } cases[] = {
        {"true", 0, nullptr},
        {"exit 1", -1, "failed to execute cmd=[exit 1], ret = 1"},
        {"exit 3", -1, "failed to execute cmd=[exit 3], ret = 3"},
        {"/no/such/program", -1, "failed to execute cmd=[/no/such/program], ret = 127"},
    };
    for (auto c : cases) {
        EXPECT_EQ(UPDTExecute(c.cmd), c.result) << c.cmd;
        if (c.logged) {
            EXPECT_TRUE(fixture::SyslogHas(std::string("UPDTExecute(")));
            EXPECT_TRUE(fixture::SyslogHas(c.logged)) << c.cmd;
        }
    }
}

TEST(Execute, ACommandKilledByASignalFails)
{
    // A killed xz or dd must never pass as a good payload or backup.
    EXPECT_EQ(UPDTExecute("kill -9 $$"), -1);
    EXPECT_EQ(UPDTExecute("kill -SEGV $$"), -1);
}

TEST(Execute, NullCommandFails)
{
    EXPECT_EQ(UPDTExecute(nullptr), -1);
}

TEST(Execute, FailureLineNamesTheLibrary)
{
    UPDTExecute("exit 2");
    bool found = false;
    for (const std::string &line : fixture::SyslogLines()) {
        if (line.find("updater_lib:") != std::string::npos &&
            line.find("failed to execute cmd=[exit 2], ret = 2") != std::string::npos) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}
