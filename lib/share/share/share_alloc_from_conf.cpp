// Reads one share section into a record. The user lists are reduced to the
// users and groups that exist, spelled as the account databases store
// them; "@users" in a list says what the group of all users may do, which
// is the share's default access.
#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"
#include "qorv_user.h"

namespace
{

// Whether a list names the group "users" itself; "@usersales" is another
// group, whose rights say nothing of the default access.
bool NamesGroupUsers(const char *szList)
{
    const char *p = szList;
    while ((p = strstr(p, "@users")) != nullptr) {
        // "@users" is six characters, so p[6] is the byte after the match; it must be a comma or
        // the end. With "a,@usersales", p[6] is 'a' and the match is passed over.
        bool blStart = p == szList || p[-1] == ',';
        bool blEnd = p[6] == '\0' || p[6] == ',';
        if (blStart && blEnd) {
            return true;
        }
        // The search goes on past this match, so a later exact "@users" in the same list is still
        // found.
        p += 6;
    }
    return false;
}

} // namespace

namespace share
{

// pAccounts must already be open. The record built here points into pshSection and into local
// strings, so those pointers are good only until QORVShareAlloc returns.
PQORVSHARE AllocFromConf(const char *szName, PQLIBSZHASH pshSection, AccountDbs *pAccounts)
{
    const char *szComment = QLIBCSzHashGetValue(pshSection, "comment");
    const char *szPath = QLIBCSzHashGetValue(pshSection, "path");
    const char *rgszList[3] = {
        QLIBCSzHashGetValue(pshSection, "invalid users"),
        QLIBCSzHashGetValue(pshSection, "write list"),
        QLIBCSzHashGetValue(pshSection, "read list"),
    };
    // A blocked share keeps its own list under "forbidden" while
    // "invalid users" shuts everyone out.
    if (const char *szForbidden = QLIBCSzHashGetValue(pshSection, "forbidden")) {
        // When "forbidden" is set, it replaces "invalid users" as the share's invalid list.
        rgszList[0] = szForbidden;
    }

    // These are indexed like rgszList: the invalid list gives no access, the write list
    // read-write, and the read list read-only.
    static const int rgfTypeOfList[3] = {QORV_SHARE_FTYPE_NA, QORV_SHARE_FTYPE_RW, QORV_SHARE_FTYPE_RO};
    std::string rgValid[3];
    QORVSHARE numbers = {};
    for (int i = 0; i < 3; ++i) {
        // A list that is absent or that ValidList rejects is logged and kept as an empty string
        // rather than failing the share.
        if (!rgszList[i] || !pAccounts->ValidList(rgszList[i], &rgValid[i])) {
            QLIB_LOG(LOG_NOTICE, "QORVUserGetValidUserList2 error. sz[%d]=[%s]", i, rgszList[i] ? rgszList[i] : "NULL");
            rgValid[i].clear();
            continue;
        }
        // The first list, in the order invalid, write, read, whose reduced form names "@users"
        // sets the default. With "@users" in both the write and read lists, the share is
        // read-write.
        if (numbers.fType == 0 && NamesGroupUsers(rgValid[i].c_str())) {
            numbers.fType = rgfTypeOfList[i];
        }
    }
    // No list named the group, so "guest ok" and "writeable" decide the default.
    if (numbers.fType == 0) {
        const char *szGuestOk = QLIBCSzHashGetValue(pshSection, "guest ok");
        const char *szWriteable = QLIBCSzHashGetValue(pshSection, "writeable");
        numbers.fType = ShareFTypeGetFromConf(szGuestOk, szWriteable);
        if (numbers.fType < 0) {
            QLIB_LOGERR("errno=%d unknown error!! guest ok = %s, writeable = %s", QLIBCErrGet(),
                        szGuestOk ? szGuestOk : "NULL", szWriteable ? szWriteable : "NULL");
            // A negative result from ShareFTypeGetFromConf falls back to read-only access.
            numbers.fType = QORV_SHARE_FTYPE_RO;
        }
    }

    const char *szBrowseable = QLIBCSzHashGetValue(pshSection, "browseable");
    // Only the exact value "no" hides the share; an absent key or any other value leaves it
    // browseable.
    numbers.fBrowseable = szBrowseable && strcmp(szBrowseable, "no") == 0 ? 0 : 1;

    numbers.status = QORVShareDefaultStatusGet(szName);
    numbers.cbEncKey = 32;
    const char *szEncryption = QLIBCSzHashGetValue(pshSection, "encryption");
    // Service shares never take encryption settings. An unknown "encryption" value sets no bits,
    // but autodecrypt and the key length are still read.
    if (!(numbers.status & QORV_SHARE_STATUS_SERVICE) && szEncryption) {
        const struct {
            const char *szValue;
            uint32_t bits;
            int fBrowseable;
        } rgEncryption[] = {
            {"yes", QORV_SHARE_STATUS_ENCRYPTED, 1},
            {"hide", QORV_SHARE_STATUS_ENCRYPTED, 0},
            {"show", QORV_SHARE_STATUS_ENCRYPTED | QORV_SHARE_STATUS_LOCKED, 1},
            {"no", QORV_SHARE_STATUS_ENCRYPTED | QORV_SHARE_STATUS_LOCKED, 0},
        };
        for (const auto &enc : rgEncryption) {
            if (strcmp(szEncryption, enc.szValue) == 0) {
                numbers.status |= enc.bits;
                numbers.fBrowseable = enc.fBrowseable;
                break;
            }
        }
        const char *szAuto = QLIBCSzHashGetValue(pshSection, "autodecrypt");
        if (szAuto && strcmp(szAuto, "yes") == 0) {
            numbers.status |= QORV_SHARE_STATUS_AUTODECRYPT;
        }
        const char *szLen = QLIBCSzHashGetValue(pshSection, "lenEncKey");
        // Only "16" gives a 16-byte key; anything else, or no value, keeps 32.
        numbers.cbEncKey = szLen && strcmp(szLen, "16") == 0 ? 16 : 32;
    }

    // Each status key whose value is exactly "yes" ORs its bit into status.
    for (const auto &flag : share::kStatusKeys) {
        const char *szValue = QLIBCSzHashGetValue(pshSection, flag.szKey);
        if (szValue && strcmp(szValue, "yes") == 0) {
            numbers.status |= flag.bit;
        }
    }

    const struct {
        const char *szKey;
        int bit;
    } rgFtp[] = {
        {"ftp disable list", QORV_SHARE_FTP_DISABLE_LIST},
        {"ftp disable modify", QORV_SHARE_FTP_DISABLE_MODIFY},
        {"ftp disable download", QORV_SHARE_FTP_DISABLE_DOWNLOAD},
    };
    for (const auto &ftp : rgFtp) {
        const char *szValue = QLIBCSzHashGetValue(pshSection, ftp.szKey);
        if (szValue && strcmp(szValue, "yes") == 0) {
            numbers.ftpDisable |= ftp.bit;
        }
    }

    // The record's string fields are non-const, so the const_casts are needed. The lists point at
    // rgValid, which lives only until this function returns.
    numbers.szName = const_cast<char *>(szName);
    numbers.szComment = const_cast<char *>(szComment);
    numbers.szPath = const_cast<char *>(szPath);
    numbers.szInvalidUsers = rgValid[0].data();
    numbers.szWriteList = rgValid[1].data();
    numbers.szReadList = rgValid[2].data();
    return QORVShareAlloc(&numbers);
}

} // namespace share

PQORVSHARE ShareAllocFromConf(const char *szName, PQLIBSZHASH pshSection)
{
    // A section with no items is rejected like a null one.
    if (!szName || !pshSection || pshSection->nItem == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    // The account databases are opened for this one share and closed when dbs goes out of scope.
    share::AccountDbs dbs;
    if (!dbs.Open()) {
        return nullptr;
    }
    return share::AllocFromConf(szName, pshSection, &dbs);
}
