// Reads the version record of a system installed below a root folder: the
// running one ("/") or the one on the disk of a network installation.
#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "version.h"
#include "version_internal.h"

// Reads the model identifier from the info file and four version keys from the version file below
// szRoot, turns them into numbers, and fills *pInfo only when all are present and plausible. Each
// failure logs, sets *pCode and returns -1; null arguments return -1 without touching *pCode.
int UPDTGetSystemVersion(const char *szRoot, SystemVersionInfo *pInfo, int *pCode)
{
    if (!szRoot || !pInfo || !pCode) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    std::string szInfoFile = std::string(szRoot) + "/" + UPDT_SYSTEM_INFO_FILE;
    std::string szVersionFile = std::string(szRoot) + "/" + UPDT_SYSTEM_VERSION_FILE;

    std::string szUnique;
    if (!VersionReadKey(szInfoFile, "unique", szUnique)) {
        QLIB_LOGERR("fail to read company in %s", szInfoFile.c_str());
        *pCode = UPDT_ERR_SYSTEM_UNIQUE;
        return -1;
    }
    std::string szMajor, szMinor, szPhase, szBuild;
    const char *szFile = szVersionFile.c_str();
    // Keys are read in a fixed order, and the first missing one stops the read with code 6.
    if (!VersionReadKey(szVersionFile, "majorversion", szMajor)) {
        QLIB_LOGERR("fail to read major version in %s", szFile);
        *pCode = UPDT_ERR_SYSTEM_VERSION;
        return -1;
    }
    if (!VersionReadKey(szVersionFile, "minorversion", szMinor)) {
        QLIB_LOGERR("fail to read minor version in %s", szFile);
        *pCode = UPDT_ERR_SYSTEM_VERSION;
        return -1;
    }
    if (!VersionReadKey(szVersionFile, "buildphase", szPhase)) {
        QLIB_LOGERR("fail to read buildphase in %s", szFile);
        *pCode = UPDT_ERR_SYSTEM_VERSION;
        return -1;
    }
    if (!VersionReadKey(szVersionFile, "buildnumber", szBuild)) {
        QLIB_LOGERR("fail to read buildnumber in %s", szFile);
        *pCode = UPDT_ERR_SYSTEM_VERSION;
        return -1;
    }

    // The record is built locally so that *pInfo stays untouched on any failure; snprintf cuts the
    // identifier to 32 characters plus the terminator.
    SystemVersionInfo info = {};
    (void)snprintf(info.szUnique, sizeof(info.szUnique), "%s", szUnique.c_str());
    info.major = VersionToInt(szMajor);
    info.minor = VersionToInt(szMinor);
    info.version = VersionNumber(info.major, info.minor);
    info.build = VersionToInt(szBuild);
    info.phase = VersionToInt(szPhase);
    // A build with no leading digits reads as 0. A version of 99 or less means major 0 or below:
    // major "0" with minor "99" gives 99 and fails, while "4" and "1" give 401.
    if (info.build == 0 || info.version <= 99) {
        QLIB_LOGERR("bad buildnumber or version of system in [%s]: %s, %s, %s", szRoot, szBuild.c_str(),
                    szMajor.c_str(), szMinor.c_str());
        *pCode = UPDT_ERR_SYSTEM_VERSION;
        return -1;
    }
    *pInfo = info;
    return 0;
}
