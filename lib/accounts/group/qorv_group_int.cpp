// What the group operations share inside: the part table, gid keys and
// their numbers, the system-group rules and the open of the three parts.
#include "qorv_group_int.h"

#include <fcntl.h>
#include <strings.h>
#include <syslog.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_user.h"

// The order must match the indices of GroupDbPart, and the gid part must sit at
// GROUP_DB_GID_INDEX, which is 1.
const char *const g_rgszGroupDbSuffix[GROUP_DB_NPARTS] = {
    QORV_GROUP_DB_SUFFIX_NAME,
    QORV_GROUP_DB_SUFFIX_GID,
    QORV_GROUP_DB_SUFFIX_DESC,
};

PQLIBBDB *GroupDbPart(PQORVGROUPDB pGroupDB, int i)
{
    // Any index other than 0 or 1 maps to the description part.
    switch (i) {
    case 0:
        return &pGroupDB->pGRPName;
    case 1:
        return &pGroupDB->pGRPGID;
    default:
        return &pGroupDB->pGRPDesc;
    }
}

std::string GroupGidKey(unsigned gid)
{
    // For example, gid 1000 gives "0000000000001000". An unsigned value has at most 10 digits, so
    // the 16-digit form fits the 32-byte buffer.
    char szKey[32];
    (void)snprintf(szKey, sizeof(szKey), "%016u", gid);
    return szKey;
}

bool GroupParseGid(const char *szText, gid_t *pGid)
{
    // The appliance's unsigned long has 32 bits: a number beyond them is a
    // conversion error there, and "-n" is 2^32 - n.
    const char *p = szText;
    while (isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    // The sign is found after leading whitespace, which is where strtoul itself looks for it.
    bool blNegative = *p == '-';
    errno = 0;
    char *pEnd = nullptr;
    unsigned long ul = strtoul(szText, &pEnd, 10);
    if (errno != 0) {
        return false;
    }
    // With a 64-bit unsigned long, "-1" gives ULONG_MAX, so the magnitude is 1 and the result is
    // 0U - 1 = 4294967295. "4294967296" exceeds UINT32_MAX and fails. An empty field parses to 0,
    // because pEnd is not checked.
    unsigned long ulMagnitude = blNegative ? 0UL - ul : ul;
    if (ulMagnitude > UINT32_MAX) {
        return false;
    }
    uint32_t u = static_cast<uint32_t>(ulMagnitude);
    *pGid = static_cast<gid_t>(blNegative ? 0U - u : u);
    return true;
}

bool GroupIsHiddenSystem(const char *szName, gid_t gid)
{
    // Gids at or above QORV_GID_FIRST, and QORV_GID_KEPT, are never hidden. "users" is exempt only
    // in exact case, while "administrators" is exempt in any case.
    if (gid >= QORV_GID_FIRST || gid == QORV_GID_KEPT) {
        return false;
    }
    return strcmp(szName, "users") != 0 && strcasecmp(szName, "administrators") != 0;
}

bool GroupIsSystem(gid_t gid)
{
    return gid < QORV_GID_FIRST && gid != QORV_GID_KEPT;
}

int GroupDBOpenFiles(PQORVGROUPDB *ppGroupDB, const char *szPrefix)
{
    if (!ppGroupDB || !szPrefix) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVGROUPDB pNew = static_cast<PQORVGROUPDB>(calloc(1, sizeof(QORVGROUPDB)));
    if (!pNew) {
        QLIB_LOGERR("errno=%d/%m, malloc failed", errno);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    PQLIBBDB *rgppPart[GROUP_DB_NPARTS];
    for (int i = 0; i < GROUP_DB_NPARTS; ++i) {
        rgppPart[i] = GroupDbPart(pNew, i);
    }
    // The second argument is true only for the live prefix. A result of 0 or 1 is passed through
    // to the caller.
    int ret = QLIBCBdbPartsOpen(szPrefix, strcmp(szPrefix, QORV_GROUP_DB_PREFIX) == 0, g_rgszGroupDbSuffix, rgppPart,
                                GROUP_DB_NPARTS, GROUP_DB_GID_INDEX);
    if (ret < 0) {
        // On failure, both the new handle and the caller's old one are closed. The old handle is
        // replaced only after the new one has opened.
        QORVGroupDBClose(pNew);
        QORVGroupDBClose(*ppGroupDB);
        *ppGroupDB = nullptr;
        return -1;
    }
    QORVGroupDBClose(*ppGroupDB);
    *ppGroupDB = pNew;
    return ret;
}

// n delimiters give n + 1 fields, so an empty text gives one empty field.
std::vector<std::string> GroupSplit(const std::string &text, char delim)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find(delim, pos);
        if (end == std::string::npos) {
            fields.push_back(text.substr(pos));
            return fields;
        }
        fields.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

GroupDbRead::GroupDbRead()
{
    // When locking fails, blLocked_ stays false and the database is never opened. When only the
    // open fails, the lock is still held until Finish releases it.
    if (QLIBCFileLock(QLIB_LOCK_PW | QLIB_LOCK_GR | QLIB_LOCK_SHARED, 5) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return;
    }
    blLocked_ = true;
    pGroupDB_ = QORVGroupDBOpen();
    if (!pGroupDB_) {
        QLIB_ERR_SET(ERR_OPEN);
    }
}

int GroupDbRead::Finish(int ret)
{
    // Taken first, so errors from closing or unlocking do not replace a failed caller's error.
    // Both fields are reset, which makes the destructor's Finish(0) do nothing after an explicit
    // call.
    accounts::SavedError saved;
    if (pGroupDB_) {
        QORVGroupDBClose(pGroupDB_);
        pGroupDB_ = nullptr;
    }
    if (blLocked_) {
        blLocked_ = false;
        if (QLIBCFileUnlock(QLIB_LOCK_PW | QLIB_LOCK_GR) != 0) {
            QLIB_ERR_SET(ERR_UNLOCK);
            return -1;
        }
    }
    if (ret < 0) {
        saved.Restore();
    }
    return ret;
}

int GroupNssGroup(const char *szName, gid_t gid, struct group *pGrp, std::vector<char> *pBuf)
{
    struct group *pResult = nullptr;
    size_t cb = size_t{64} * 1024;
    // Starts at 64 KiB and doubles on each ERANGE. When ERANGE comes back at i == 12, the buffer
    // is 64 KiB * 2^12 = 256 MiB, and the lookup gives up after 13 tries.
    for (int i = 0;; ++i) {
        try {
            pBuf->resize(cb);
        } catch (const std::bad_alloc &) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        int err = szName ? getgrnam_r(szName, pGrp, pBuf->data(), pBuf->size(), &pResult)
                         : getgrgid_r(gid, pGrp, pBuf->data(), pBuf->size(), &pResult);
        if (err == ERANGE) {
            if (i == 12) {
                if (szName) {
                    QLIB_LOGERR("getgrnam_r failed. [%s]. Too many buffer needed.", szName);
                } else {
                    QLIB_LOGERR("getgrgid_r failed. [%u]. Too many buffer needed.", gid);
                }
                QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
                return -1;
            }
            cb *= 2;
            continue;
        }
        if (err != 0) {
            QLIB_ERR_SET(ERR_EXEC);
            return -1;
        }
        break;
    }
    // A return of 0 with a null result means the name service has no such group.
    if (!pResult) {
        QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
        return -1;
    }
    return 1;
}

int GroupNssUserGids(const char *szName, std::vector<gid_t> *pIds)
{
    int uid = -1;
    int gid = -1;
    // Only an unknown user fails silently; any other lookup failure is logged at info level.
    if (QORVUserInfoGetFromNssByName(szName, &uid, &gid, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr) != 1) {
        if (QLIBCErrGet() != ERR_NO_SUCH_USER) {
            QLIB_LOG(LOG_INFO, "QORVUserInfoGetFromNssByName %s failed. [0x%04X %s:%d]", szName, QLIBCErrGet(),
                     QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        }
        return -1;
    }
    // Starts with 50 slots. When that is too small, getgrouplist returns a negative value and sets
    // n to the count it needs, so the second call gets exactly that size.
    int n = 50;
    try {
        pIds->resize(static_cast<size_t>(n));
        if (getgrouplist(szName, static_cast<gid_t>(gid), pIds->data(), &n) < 0) {
            pIds->resize(static_cast<size_t>(n));
            if (getgrouplist(szName, static_cast<gid_t>(gid), pIds->data(), &n) < 0) {
                QLIB_LOGERR("getgrouplist %s %u failed", szName, static_cast<gid_t>(gid));
                QLIB_ERR_SET(ERR_EXEC);
                return -1;
            }
        }
    } catch (const std::bad_alloc &) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    // A user with no groups counts as a failed lookup.
    if (n <= 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    pIds->resize(static_cast<size_t>(n));
    return 0;
}

int GroupNssUserGidsFor(const char *szName, bool fOut, bool fOutSet, const char *szOut, std::vector<gid_t> *pIds)
{
    // Only the first missing argument is reported. szOut is used only to build the log text.
    std::string failed;
    if (!szName) {
        failed = "((void *)0) != szName";
    } else if (!fOut) {
        failed = std::string("((void *)0) != ") + szOut;
    } else if (!fOutSet) {
        failed = std::string("NULL != *") + szOut;
    }
    if (!failed.empty()) {
        QLIB_LOG_INVALID_ARG(failed.c_str(), 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return GroupNssUserGids(szName, pIds);
}

int GroupNssFactsOut(const struct group &grp, char *szPasswd, size_t cbPasswd, PQLIBSZLIST *ppslMembers)
{
    // The password is copied only when a buffer with room is given, and a null gr_passwd is copied
    // as an empty text.
    if (szPasswd && cbPasswd > 0 && QLIBCCopyOut(szPasswd, cbPasswd, grp.gr_passwd ? grp.gr_passwd : "") != 0) {
        return -1;
    }
    if (ppslMembers && *ppslMembers) {
        // Members are pushed only when an allocated list is given. A null gr_mem pushes nothing.
        for (char **pp = grp.gr_mem; pp && *pp; ++pp) {
            if (QLIBCSzListPush(ppslMembers, *pp) < 0) {
                return -1;
            }
        }
    }
    return 1;
}
