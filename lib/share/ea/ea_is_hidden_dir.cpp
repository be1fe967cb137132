// The working folders that every folder walk skips.
#include <strings.h>

#include <cstring>
#include <new>
#include <string>

#include "qlib_err.h"
#include "qorv_ea.h"

namespace
{
// Matched without regard to case.
const char *const kHidden[] = {"@eaDir", "@tmp", ".QuorvaneWorkingDirectory"};
}

// Returns 1 for a hidden working folder, 0 for any other name, and -1 on null or when memory runs
// out.
int QORVEAIsHiddenDir(const char *szName)
{
    if (!szName) {
        return -1;
    }
    std::string name;
    try {
        name = szName;
        // Only an absolute path is cut to its last component, so "/a/@eaDir/" tests "@eaDir". A
        // lone "/" becomes empty, because rfind gives npos and npos+1 is 0.
        if (name[0] == '/') {
            while (!name.empty() && name.back() == '/') {
                name.pop_back();
            }
            name = name.substr(name.rfind('/') + 1);
        }
    } catch (const std::bad_alloc &) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // Every hidden name starts with '@' or '.', so other names skip the list.
    if (name.empty() || (name[0] != '@' && name[0] != '.')) {
        return 0;
    }
    for (const char *szHidden : kHidden) {
        if (strcasecmp(name.c_str(), szHidden) == 0) {
            return 1;
        }
    }
    return 0;
}
