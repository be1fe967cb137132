// Test main: a test binary started outside a sandbox starts itself again
// inside a fresh one, so no test can reach the host's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "fixture.h"

int main(int argc, char **argv)
{
    if (!fixture::InSandbox()) {
        char self[4096];
        ssize_t cb = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (cb <= 0) {
            perror("readlink /proc/self/exe");
            return 125;
        }
        self[cb] = '\0';
        std::vector<char *> args = {const_cast<char *>(QORV_SANDBOX_PATH), const_cast<char *>("--"), self};
        for (int i = 1; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execv(QORV_SANDBOX_PATH, args.data());
        fprintf(stderr, "cannot start the sandbox %s: %s\n", QORV_SANDBOX_PATH, strerror(errno));
        return 125;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
