// Reads the version record of the patch in a folder from its "VERSION",
// which must be a non-empty regular file its owner can read.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "version.h"
#include "version_internal.h"

int UPDTGetPatchVersion(const char *szFolder, PatchVersionInfo *pInfo, int *pCode)
{
    if (!szFolder || !pInfo || !pCode) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    // szFile points into szPath, so it stays valid only while szPath lives, which is to the end of
    // the function.
    std::string szPath = std::string(szFolder) + "/" + UPDT_PATCH_VERSION_FILE;
    const char *szFile = szPath.c_str();
    struct stat st;
    // The mask keeps the file-type bits and the owner-read bit; 0x8100 is a regular file (0x8000)
    // with owner read (0x100), so a directory, an empty file or a file of mode 0200 is refused.
    if (stat(szFile, &st) != 0 || st.st_size <= 0 || (st.st_mode & 0xF100) != 0x8100) {
        QLIB_LOGERR("the file [%s]", szFile);
        *pCode = UPDT_ERR_PATCH_VERSION;
        return -1;
    }

    std::string szUnique, szMajor, szMinor, szPhase, szBuild, szExtract, szPackage;
    // A missing "unique" key gets its own code, UPDT_ERR_PATCH_UNIQUE; every later missing key
    // shares UPDT_ERR_PATCH_VERSION through fail().
    if (!VersionReadKey(szPath, "unique", szUnique)) {
        *pCode = UPDT_ERR_PATCH_UNIQUE;
        return -1;
    }
    auto fail = [pCode] {
        *pCode = UPDT_ERR_PATCH_VERSION;
        return -1;
    };
    if (!VersionReadKey(szPath, "majorversion", szMajor)) {
        QLIB_LOGERR("Fail to read new major version");
        return fail();
    }
    if (!VersionReadKey(szPath, "minorversion", szMinor)) {
        QLIB_LOGERR("Fail to read new minor version");
        return fail();
    }
    if (!VersionReadKey(szPath, "buildphase", szPhase)) {
        QLIB_LOGERR("Fail to read new build phase");
        return fail();
    }
    if (!VersionReadKey(szPath, "buildnumber", szBuild)) {
        QLIB_LOGERR("Fail to read new build number");
        return fail();
    }
    if (!VersionReadKey(szPath, "extractsize", szExtract)) {
        QLIB_LOGERR("Fail to get patch size");
        return fail();
    }
    if (!VersionReadKey(szPath, "packageextractsize", szPackage)) {
        QLIB_LOGERR("Fail to get package size");
        return fail();
    }

    // The record is filled in a local and copied out only at the end, so on any failure *pInfo
    // keeps what the caller put there.
    PatchVersionInfo info = {};
    (void)snprintf(info.szUnique, sizeof(info.szUnique), "%s", szUnique.c_str());
    info.major = VersionToInt(szMajor);
    info.minor = VersionToInt(szMinor);
    info.phase = VersionToInt(szPhase);
    info.build = VersionToInt(szBuild);
    info.version = VersionNumber(info.major, info.minor);
    info.extractsize = VersionToInt64(szExtract);
    info.packageextractsize = VersionToInt64(szPackage);
    // A build that reads as 0, or a major and minor whose combined number is 99 or less, fails the
    // whole read, with the raw texts logged.
    if (info.build == 0 || info.version <= 99) {
        QLIB_LOGERR("bad buildnumber or version of patch in [%s]: %s, %s, %s", szFile, szBuild.c_str(), szMajor.c_str(),
                    szMinor.c_str());
        return fail();
    }
    *pInfo = info;
    return 0;
}
