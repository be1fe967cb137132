// Splits a pool path into the group number, the group's path and name and
// the logical volume's name. Removal steps parse every path first: only
// "/dev/vg<N>" and "/dev/vg<N>/<name>" ever reach vgremove, lvremove or
// the removal of a group's folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_lvm.h"

int QORVLvmPathParse(const char *szPath, LVM_PATH *pstPath)
{
    if (!szPath || !pstPath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    static const char szPrefix[] = "/dev/vg";
    const char *pch = szPath + strlen(szPrefix);
    long long llVg = 0;
    bool blOk = strncmp(szPath, szPrefix, strlen(szPrefix)) == 0 && *pch >= '0' && *pch <= '9';
    // A group number: decimal digits that fit an int, without a leading
    // zero ("/dev/vg01" is not group 1's path), nothing else.
    if (blOk && *pch == '0' && pch[1] >= '0' && pch[1] <= '9') {
        blOk = false;
    }
    while (blOk && *pch >= '0' && *pch <= '9') {
        llVg = llVg * 10 + (*pch - '0');
        blOk = llVg <= 0x7FFFFFFF;
        ++pch;
    }
    const char *szLvName = "";
    if (blOk && *pch == '/') {
        szLvName = pch + 1;
        blOk = *szLvName != '\0' && !strchr(szLvName, '/') && strcmp(szLvName, ".") != 0 &&
               strcmp(szLvName, "..") != 0 && strlen(szLvName) < sizeof(pstPath->szLvName);
    } else if (blOk) {
        blOk = *pch == '\0';
    }
    if (!blOk) {
        QLIB_LOGERR("Unsupported vg path: %s", szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    pstPath->nVg = static_cast<int>(llVg);
    std::string szVgName = "vg" + std::to_string(llVg);
    (void)snprintf(pstPath->szVgName, sizeof(pstPath->szVgName), "%s", szVgName.c_str());
    (void)snprintf(pstPath->szVgPath, sizeof(pstPath->szVgPath), "/dev/%s", szVgName.c_str());
    (void)snprintf(pstPath->szLvName, sizeof(pstPath->szLvName), "%s", szLvName);
    return 0;
}
