// The fact files of a system root and the platform tables shared by the
// byte-order and alignment queries.
#include "qorv_sysfacts_int.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"

// Platforms of the model identifiers, compared as prefixes.
const char *const gSysIBigEndianPlatforms[] = {"ppc", "powerpc", nullptr};
const char *const gSysIAlign8Platforms[] = {"ppc", "powerpc", "88f6281", "88f6282", "88f6180", nullptr};

int SysIReadRootFact(const char *szFormat, const char *szRoot, const char *szFact, int cbLine, std::string *pLine)
{
    // The path has 128 bytes on the appliance; a root too long for them
    // names no file of this system rather than a cut-off one.
    char szPath[128];
    int cchPath = snprintf(szPath, sizeof(szPath), szFormat, szRoot);
    if (cchPath < 0 || static_cast<size_t>(cchPath) >= sizeof(szPath)) {
        errno = ENAMETOOLONG;
        QLIB_LOGERR("failed to open [%s], errno=%m", szRoot);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    FilePtr fp(fopen(szPath, "re"));
    if (!fp) {
        if (errno == ENOENT) {
            QLIB_LOGERR("[%s] doesn't exist, check model name for %s", szPath, szFact);
        } else {
            QLIB_LOGERR("failed to open [%s], errno=%m", szPath);
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    std::string line(static_cast<size_t>(cbLine), '\0');
    if (!fgets(line.data(), cbLine, fp.get())) {
        QLIB_LOGERR("failed to fgets contents from [%s], errno=%m", szPath);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    line.resize(strlen(line.c_str()));
    size_t lf = line.find('\n');
    if (lf != std::string::npos) {
        line.resize(lf);
    }
    *pLine = std::move(line);
    return 0;
}

bool SysIPlatformHasPrefix(const char *szPlatform, const char *const *rgszPrefixes)
{
    for (const char *const *psz = rgszPrefixes; *psz; ++psz) {
        if (strncmp(szPlatform, *psz, strlen(*psz)) == 0) {
            return true;
        }
    }
    return false;
}
