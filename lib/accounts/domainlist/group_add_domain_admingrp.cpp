// Names the domain's administrator groups in "admin users" of [global], so
// that the domain's administrators are administrators of every share. The
// share lock is held across the read and the rewrite: a share dump that
// ran in between would otherwise lose this change, or this one its own.
// When "admin users" already names them, the file is not touched.
#include <sys/stat.h>
#include <syslog.h>

#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_szhash.h"
#include "qorv_domainlist.h"
#include "qorv_win.h"

namespace
{

// Upper bound on the length of the built "admin users" value; both ways of building it check
// against this before building. For example, names of 13 and 17 characters count as 34.
constexpr int kMaxValue = 1030;

// "@<512 group>,@<519 group>" as winbind names them.
bool GroupsBySid(std::string *pValue)
{
    // *pValue is assigned only at the very end, so every false return leaves it as it was.
    // QORVWinDomSidGet counts as success here only when it returns 1; a 0, for a system that is
    // not a member or has the SMB service off, fails too.
    char szSid[1024] = {};
    if (QORVWinDomSidGet(szSid, sizeof(szSid)) != 1) {
        QLIB_LOG(LOG_DEBUG, "Fail to get domain sid[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                 QLIBCErrGetLine());
        return false;
    }
    std::string names[2];
    // Each RID is appended to the domain SID with a '-'. For example, S-1-5-21-1-2-3 becomes
    // S-1-5-21-1-2-3-512, and each result is looked up through winbind in turn.
    const char *rids[2] = {"512", "519"};
    for (int i = 0; i < 2; i++) {
        std::string sid = std::string(szSid) + "-" + rids[i];
        char szName[515] = {};
        if (QORVDomainNameGetBySid(sid.c_str(), szName, sizeof(szName)) != 0) {
            QLIB_LOG(LOG_DEBUG, "QORVDomainNameGetBySid(%s) fail", sid.c_str());
            return false;
        }
        names[i] = szName;
        // What winbind answers goes into smb.conf: it must stay one value.
        if (!accounts::PlainName(names[i]) || names[i].find(',') != std::string::npos) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return false;
        }
    }
    // For names of 12 and 13 characters this counts 29 against kMaxValue. The value built below is
    // "@" + 12 + ",@" + 13 characters.
    if (names[0].size() + names[1].size() + 4 > kMaxValue) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return false;
    }
    *pValue = "@" + names[0] + ",@" + names[1];
    return true;
}

// Reads [global] into *ppsh and decides the value. It writes the section back only when the value
// differs. When security is neither "ads" nor "domain", the value stays empty, so an "admin users"
// that is present and non-empty is replaced by an empty one.
int AddAdminGroups(PQLIBSZHASH *ppsh)
{
    // The return is the number of pairs read. 0 means the section is absent and gets its own error
    // code; a negative return keeps the library's error.
    int nPairs = QLIBCFileGetSection(QORV_SMB_CONF_FILE, "global", ppsh);
    if (nPairs <= 0) {
        if (nPairs == 0) {
            QLIB_ERR_SET(ERR_NO_SECTION);
        }
        QLIB_LOGERR("QLIBCFileGetSection(%s, %s) fail (%m)[0x%04X %s:%d]", QORV_SMB_CONF_FILE, "global", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    // A [global] section without "security" is an error; it is not treated as a workgroup.
    const char *szSecurity = QLIBCSzHashGetValue(*ppsh, "security");
    if (!szSecurity) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("QLIBCSzHashGetValue(security) fail[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    std::string value;
    // The match is exact, so "ADS" or " ads" leaves the value empty.
    if (strcmp(szSecurity, "ads") == 0 || strcmp(szSecurity, "domain") == 0) {
        const char *szWorkgroup = QLIBCSzHashGetValue(*ppsh, "workgroup");
        if (!szWorkgroup) {
            QLIB_ERR_SET(ERR_NOT_FOUND);
            QLIB_LOGERR("QLIBCSzHashGetValue(workgroup) fail[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            return -1;
        }
        struct stat st {
        };
        // With the winbindd pid file present, the names come from winbind, and a failed lookup is
        // an error with no fallback. Without the file, the names are built from the workgroup, so
        // "CORP" gives "@CORP\Enterprise Admins,@CORP\Domain Admins".
        if (stat("/var/run/winbindd.pid", &st) == 0) {
            if (!GroupsBySid(&value)) {
                QLIB_LOGERR("QORVGroupGetDefaultDomainAdminGroup fail[0x%04X %s:%d]", QLIBCErrGet(),
                            QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
                return -1;
            }
        } else {
            std::string wg = szWorkgroup;
            // The built text has 2 * size + 35 characters. A workgroup of 497 characters counts
            // 1030 and passes; one of 498 counts 1032 and fails.
            if (2 * wg.size() + 36 > kMaxValue) {
                QLIB_ERR_SET(ERR_BUFFER_SIZE);
                QLIB_LOGERR("QORVGroupGetDefaultDomainAdminGroup fail[0x%04X %s:%d]", QLIBCErrGet(),
                            QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
                return -1;
            }
            value = "@" + wg + "\\Enterprise Admins,@" + wg + "\\Domain Admins";
        }
    }
    // Run at every start: a value already in place leaves the file as it is,
    // not even rewritten.
    const char *szCurrent = QLIBCSzHashGetValue(*ppsh, "admin users");
    // A missing key compares as absent, so an empty value is still written when "admin users" does
    // not exist yet.
    if (szCurrent && value == szCurrent) {
        return 0;
    }
    if (QLIBCSzHashSetValue(ppsh, "admin users", value.c_str()) < 0) {
        QLIB_LOGERR("Fail to QLIBCSzHashSetValue(%s) for %s section in %s[0x%04X %s:%d]", "admin users", "global",
                    QORV_SMB_CONF_FILE, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    // Every pair of the hash is written back as the [global] section, one tab-indented key=value
    // line each. Only a return of 1 counts as success.
    if (QLIBCFileSetSection(QORV_SMB_CONF_FILE, "global", nullptr, *ppsh, "\t%s=%s\n") != 1) {
        QLIB_LOGERR("Fail to QLIBCFileSetSection(%s, %s) for adding 'admin users'[0x%04X %s:%d]", QORV_SMB_CONF_FILE,
                    "global", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}

} // namespace

// The order is: allocate the hash, take the exclusive share lock (giving up with -1 when it cannot
// be had), then read and rewrite. The lock is released before the hash is freed, and both happen
// on every path after the lock is taken.
int QORVGroupAddDomainAdminGrp()
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    if (!psh) {
        QLIB_LOGERR("Failed to alloc hash, (%m)[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_EXCLUSIVE, 10) != 0) {
        QLIBCSzHashFree(psh);
        QLIB_LOGERR("Failed to lock share configuration[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    // The hash is passed by address because setting a value may replace it, and the later free
    // must see the current one.
    int ret = AddAdminGroups(&psh);
    QLIBCFileUnlock(QLIB_LOCK_SMB);
    QLIBCSzHashFree(psh);
    return ret;
}
