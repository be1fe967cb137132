// Whether a user is an administrator. Domain and directory decisions cost
// name-service lookups and are kept in a cache file for an hour; the cache
// lives in "/tmp", where anyone may create files, so only a root-owned
// regular file nobody else can read or write, with no other name (a hard
// link to another file of root's is not the cache), is believed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_group.h"
#include "qorv_user.h"
#include "qorv_win.h"

namespace
{

bool TrustedCache(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & 077) == 0 && st.st_nlink == 1;
}

// A key the cache can hold: no "=" (the file's separator) and no control
// character (a line feed would start a line of the caller's choosing).
bool CacheableKey(const char *szUser)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szUser); *p; ++p) {
        if (*p == '=' || *p < 0x20 || *p == 0x7F) {
            return false;
        }
    }
    return *szUser != '\0';
}

// The cached decision: 1 or 0, or -1 when there is none to believe.
int CacheLookup(const char *szUser)
{
    // Not through a link, and a FIFO put there cannot hold the open.
    int fd = QLIBCFdOpenOwn(QORV_ADMIN_CACHE_FILE, O_RDONLY, 0);
    if (fd < 0) {
        return -1;
    }
    FilePtr fp(fdopen(fd, "r"));
    if (!fp) {
        close(fd);
        return -1;
    }
    struct stat st;
    int answer = -1;
    if (fstat(fd, &st) == 0 && TrustedCache(st)) {
        std::string prefix = std::string(szUser) + "=";
        char *szLine = nullptr;
        size_t cbLine = 0;
        while (getline(&szLine, &cbLine, fp.get()) >= 0) {
            std::string line = szLine;
            if (!line.starts_with(prefix)) {
                continue;
            }
            std::string value = line.substr(prefix.size());
            size_t comma = value.find(',');
            if (comma != std::string::npos) {
                char *szEnd = nullptr;
                errno = 0;
                long long when = strtoll(value.c_str() + comma + 1, &szEnd, 10);
                time_t now = time(nullptr);
                bool bNumber = errno == 0 && szEnd != value.c_str() + comma + 1 && (*szEnd == '\n' || !*szEnd);
                // A time ahead of the clock is not a decision this system made.
                if (bNumber && now != static_cast<time_t>(-1) && when <= now &&
                    when + QORV_ADMIN_CACHE_SECONDS >= now) {
                    answer = value[0] == '1' ? 1 : 0;
                }
            }
            break;
        }
        free(szLine);
    }
    return answer;
}

// Makes sure the cache is a file of root's that only root can read, then
// stores the decision. Failures only cost a later lookup.
void CacheStore(const char *szUser, int answer)
{
    struct stat st;
    if (lstat(QORV_ADMIN_CACHE_FILE, &st) == 0 && !TrustedCache(st)) {
        QLIB_LOGERR("%s is not a private file of root's: replaced", QORV_ADMIN_CACHE_FILE);
        if (QLIBCFdRemoveAt(AT_FDCWD, QORV_ADMIN_CACHE_FILE) != 0) {
            return;
        }
    }
    int fd = open(QORV_ADMIN_CACHE_FILE, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        bool bOk = fchown(fd, 0, 0) == 0 && fchmod(fd, 0600) == 0;
        close(fd);
        if (!bOk) {
            unlink(QORV_ADMIN_CACHE_FILE);
            return;
        }
    } else if (errno != EEXIST) {
        return;
    }
    time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) {
        return;
    }
    const std::string value = std::to_string(answer) + "," + std::to_string(static_cast<long long>(now));
    QLIBCFileSetKeyValue(QORV_ADMIN_CACHE_FILE, szUser, value.c_str(), nullptr);
}

int LocalDecision(const char *szUser)
{
    if (QLIBCUnicodeUTF8StrCaseCmp(szUser, "admin") == 0) {
        return 1;
    }
    gid_t gid = 0;
    if (QORVGroupGetGID("administrators", &gid) != 0) {
        QLIB_LOGERR("QORVGroupGetGID(%s) failed, qorverr=0x%04X\n", "administrators", QLIBCErrGet());
        return 0;
    }
    if (gid != QORV_GID_ADMINISTRATORS) {
        return 0;
    }
    SzListPtr members(QLIBCSzListAlloc(0));
    if (!members) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    PQLIBSZLIST psl = members.release();
    int ret = QORVGroupListMember("administrators", &psl);
    members.reset(psl);
    if (ret != 0) {
        QLIB_LOGERR("QORVGroupListMember(%s) failed, qorverr=0x%04X\n", "administrators", QLIBCErrGet());
        return -1;
    }
    for (uint32_t i = 0; i < members->nItem; ++i) {
        if (QLIBCUnicodeUTF8StrCaseCmp(QLIBCSzListGet(members.get(), static_cast<int>(i)), szUser) == 0) {
            return 1;
        }
    }
    return 0;
}

bool ListHasNoCase(PQLIBSZLIST psl, const char *sz)
{
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        if (QLIBCUnicodeUTF8StrCaseCmp(QLIBCSzListGet(psl, static_cast<int>(i)), sz) == 0) {
            return true;
        }
    }
    return false;
}

int DomainDecision(const char *szUser)
{
    SzListPtr groups(QLIBCSzListAlloc(0));
    SzListPtr users(QLIBCSzListAlloc(0));
    SzListPtr userGroups(QLIBCSzListAlloc(0));
    if (!groups || !users || !userGroups) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    PQLIBSZLIST pslGroups = groups.release();
    PQLIBSZLIST pslUsers = users.release();
    int ret = QORVGroupDomainAdminListGet(&pslGroups, &pslUsers);
    groups.reset(pslGroups);
    users.reset(pslUsers);
    if (ret != 0) {
        return -1;
    }
    if (ListHasNoCase(users.get(), szUser)) {
        return 1;
    }
    PQLIBSZLIST pslUserGroups = userGroups.release();
    ret = QORVGroupInfoGetUserGroupList(szUser, &pslUserGroups, 1);
    userGroups.reset(pslUserGroups);
    if (ret != 0) {
        return -1;
    }
    for (uint32_t i = 0; i < groups->nItem; ++i) {
        if (ListHasNoCase(userGroups.get(), QLIBCSzListGet(groups.get(), static_cast<int>(i)))) {
            return 1;
        }
    }
    return 0;
}

int DirectoryDecision(const char *szUser)
{
    char szSuffix[256] = {};
    if (QORVLDAPLoginSuffixGet(szSuffix, sizeof(szSuffix)) != 0) {
        return -1;
    }
    SzListPtr ids(QLIBCSzListAlloc(0));
    if (!ids) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    PQLIBSZLIST pslIds = ids.release();
    int ret = QORVGroupInfoGetUserGroupList(szUser, &pslIds, 0);
    ids.reset(pslIds);
    if (ret != 0) {
        QLIB_ERR_SET(ERR_ACCESS);
        return -1;
    }
    std::string adminGroup = std::string("administrators@") + szSuffix;
    gid_t gid = 0;
    if (QORVGroupGetGID(adminGroup.c_str(), &gid) != 0) {
        return 0;
    }
    return QLIBCSzListFind(ids.get(), std::to_string(gid).c_str()) >= 0 ? 1 : 0;
}

} // namespace

int QORVGroupIsAdminGroupMemberEx(const char *szUser, int blBypassCache)
{
    if (!szUser) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szUser", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int iType = AccountTypeOfName(szUser);
    if (iType == QORV_ACCOUNT_LOCAL) {
        return LocalDecision(szUser);
    }
    if (iType != QORV_ACCOUNT_DOMAIN && iType != QORV_ACCOUNT_DIRECTORY) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    bool bCacheable = CacheableKey(szUser);
    if (bCacheable && blBypassCache != 1) {
        int cached = CacheLookup(szUser);
        if (cached >= 0) {
            return cached;
        }
    }
    int answer = iType == QORV_ACCOUNT_DOMAIN ? DomainDecision(szUser) : DirectoryDecision(szUser);
    if (bCacheable && (answer == 0 || answer == 1)) {
        CacheStore(szUser, answer);
    }
    return answer;
}
