// What the user operations share inside: the part table, uid keys, the
// open of the six parts at a prefix and the build steps of the passwd
// file, the uid index and the privilege file.
#include "qorv_user_int.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qlib_szlist.h"

const char *const g_rgszUserDbSuffix[USER_DB_NPARTS] = {
    QORV_USER_DB_SUFFIX_NAME, QORV_USER_DB_SUFFIX_MISC, QORV_USER_DB_SUFFIX_SHADOW,
    QORV_USER_DB_SUFFIX_SMB,  QORV_USER_DB_SUFFIX_UID,  QORV_USER_DB_SUFFIX_APPPRIV,
};

PQLIBBDB *UserDbPart(PQORVUSERDB pUserDB, int i)
{
    switch (i) {
    case 0:
        return &pUserDB->pPWDName;
    case 1:
        return &pUserDB->pPWDQorvser;
    case 2:
        return &pUserDB->pPWDShadow;
    case 3:
        return &pUserDB->pPWDSMB;
    case 4:
        return &pUserDB->pPWDUID;
    default:
        return &pUserDB->pPWDAppPrivilege;
    }
}

std::string UserUidKey(unsigned uid)
{
    char szKey[32];
    snprintf(szKey, sizeof(szKey), "%016u", uid);
    return szKey;
}

int UserDBOpenFiles(PQORVUSERDB *ppUserDB, const char *szPrefix)
{
    PQORVUSERDB pNew = static_cast<PQORVUSERDB>(calloc(1, sizeof(QORVUSERDB)));
    if (!pNew) {
        QLIB_LOGERR("errno=%d/%m, malloc failed", errno);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    bool blLive = strcmp(szPrefix, QORV_USER_DB_PREFIX) == 0;
    int nChanged = 0;
    for (int i = 0; i < USER_DB_NPARTS; ++i) {
        std::string path = std::string(szPrefix) + g_rgszUserDbSuffix[i];
        int blDup = i == USER_DB_UID_INDEX ? 1 : 0;
        PQLIBBDB *ppPart = UserDbPart(pNew, i);
        *ppPart = QLIBCBdbOpen(path.c_str(), O_RDWR, blDup);
        if (*ppPart) {
            continue;
        }
        ++nChanged;
        if (blLive) {
            continue;
        }
        *ppPart = QLIBCBdbOpen(path.c_str(), O_RDWR | O_CREAT, blDup);
        if (!*ppPart || QLIBCBdbDeprecatedSet(*ppPart, 0) != 0) {
            QLIB_LOGERR("QLIBCBdbOpen [%s] failed. qorverr=0x%04X", path.c_str(), QLIBCErrGet());
            QORVUserDBClose(pNew);
            QORVUserDBClose(*ppUserDB);
            *ppUserDB = nullptr;
            return -1;
        }
    }
    QORVUserDBClose(*ppUserDB);
    *ppUserDB = pNew;
    return nChanged > 0 ? 1 : 0;
}

int UserDBPasswdBuild(PQLIBBDB pNameDb, PQLIBBDB pUidDb)
{
    if (!pNameDb || !pUidDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    accounts::File file(fopen(QORV_PASSWD_FILE, "re"));
    if (!file.fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    accounts::LineReader reader(file.fp);
    char *pLine = nullptr;
    size_t cb = 0;
    std::string key;
    while (reader.Next(&pLine, &cb)) {
        if (pLine[0] == '#') {
            continue;
        }
        char *pLf = strchr(pLine, '\n');
        if (pLf) {
            *pLf = '\0';
        }
        // name:password:uid: at least, so the uid field has its end.
        char *pColon1 = strchr(pLine, ':');
        char *pColon2 = pColon1 ? strchr(pColon1 + 1, ':') : nullptr;
        char *pColon3 = pColon2 ? strchr(pColon2 + 1, ':') : nullptr;
        if (!pColon3) {
            continue;
        }
        std::string name(pLine, static_cast<size_t>(pColon1 - pLine));
        if (!accounts::UpperName(name.c_str(), QORV_USER_KEY_SIZE + 1, &key)) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", name.c_str());
            return -1;
        }
        const char *szUid = pColon2 + 1;
        errno = 0;
        char *pEnd = nullptr;
        unsigned long ulUid = strtoul(szUid, &pEnd, 10);
        if (errno != 0 || ulUid > 0xFFFFFFFFUL || (ulUid == 0 && szUid[0] != '0')) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        }
        if (accounts::SetText(pNameDb, key, pLine) != 0 ||
            accounts::SetText(pUidDb, UserUidKey(static_cast<unsigned>(ulUid)), key) != 0) {
            QLIB_LOGERR("QLIBCBdbSet() failed! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
    }
    if (reader.Failed()) {
        QLIB_LOGERR("feof failed. errno=%d/%m", errno);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return 0;
}

int UserDbLargestUid(PQLIBBDB pUidDb, unsigned *pUid)
{
    if (QLIBCBdbCursorSetType(pUidDb, QLIB_BDB_CURSOR_LAST) != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    int ret = QLIBCBdbCursorGet(pUidDb, 1, &pKey, &cbKey, &pValue, &cbValue);
    if (ret != 0) {
        ret = QLIBCErrGet() == ERR_DB_END ? 1 : -1;
        QLIB_ERR_SET(ERR_DB_READ);
    } else {
        const char *szKey = static_cast<const char *>(pKey);
        errno = 0;
        char *pEnd = nullptr;
        unsigned long ulUid = strtoul(szKey, &pEnd, 10);
        if (errno != 0 || pEnd == szKey || ulUid > 0xFFFFFFFFUL) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            ret = -1;
        } else {
            *pUid = static_cast<unsigned>(ulUid);
        }
    }
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return ret;
}

int UserDBNextUidBuild(PQLIBBDB pUidDb)
{
    if (!pUidDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    accounts::File file(fopen(QORV_USER_CONF_FILE, "re"));
    if (!file.fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    const std::string marker = std::string("#$") + QORV_USER_UID_INDEX_MARKER + "$";
    accounts::LineReader reader(file.fp);
    char *pLine = nullptr;
    size_t cb = 0;
    long nIndex = -1;
    while (reader.Next(&pLine, &cb)) {
        const char *pHash = strchr(pLine, '#');
        if (!pHash || strncmp(pHash, marker.c_str(), marker.size()) != 0) {
            continue;
        }
        char *pEnd = nullptr;
        nIndex = strtol(pHash + marker.size(), &pEnd, 10);
        if (*pEnd == '$') {
            break;
        }
    }
    unsigned uidCurrent = 0;
    if (nIndex >= QORV_UID_FIRST && nIndex <= QORV_UID_LAST) {
        uidCurrent = static_cast<unsigned>(nIndex);
    } else if (UserDbLargestUid(pUidDb, &uidCurrent) != 0) {
        return -1;
    }
    int32_t value = static_cast<int32_t>(uidCurrent);
    if (QLIBCBdbSet(pUidDb, QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN, &value, sizeof(value)) != 0) {
        QLIB_ERR_SET(ERR_DB_WRITE);
        return -1;
    }
    return 0;
}

int UserDBAppPrivBuild(PQLIBBDB pPrivDb)
{
    if (!pPrivDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    accounts::File file(fopen(QORV_APPPRIV_FILE, "re"));
    if (!file.fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    accounts::LineReader reader(file.fp);
    char *pLine = nullptr;
    size_t cb = 0;
    std::string decoded;
    while (reader.Next(&pLine, &cb)) {
        if (pLine[0] == '#') {
            continue;
        }
        if (cb > 0 && pLine[cb - 1] == '\n') {
            pLine[--cb] = '\0';
        }
        PQLIBSZLIST pslFields = QLIBCSzListAlloc(0);
        PQLIBSZLIST pslIds = QLIBCSzListAlloc(0);
        // A line without a name names no user.
        bool blOk = pslFields && pslIds && QLIBCStrSep(pLine, ":", &pslFields) >= 1 &&
                    *QLIBCSzListGet(pslFields, 0) != '\0';
        for (int i = 1; blOk && i < static_cast<int>(pslFields->nItem); ++i) {
            const char *szField = QLIBCSzListGet(pslFields, i);
            decoded.assign(strlen(szField) + 1, '\0');
            int cch = QLIBCStrDecodeColon(szField, decoded.data(), decoded.size());
            if (cch < 0) {
                break; // the rest of the line is dropped
            }
            decoded.resize(static_cast<size_t>(cch));
            blOk = QLIBCSzListPush(&pslIds, decoded.c_str()) >= 0;
        }
        if (blOk) {
            QLIBCSzListSort(pslIds, QLIBSZLIST_SORT_CASE);
            if (QLIBCListDBSet1(pPrivDb, QLIBCSzListGet(pslFields, 0), pslIds, 0) != 0) {
                QLIB_LOGERR("QLIBCListDBSet1 failed. qorverr=0x%04X", QLIBCErrGet());
            }
        }
        QLIBCSzListFree(pslFields);
        QLIBCSzListFree(pslIds);
    }
    if (reader.Failed()) {
        QLIB_LOGERR("feof failed. errno=%d/%m", errno);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return 0;
}

int UserDbUidRecords(PQLIBBDB pUidDb, const std::string &key, std::vector<std::string> *pValues)
{
    pValues->clear();
    size_t cbKey = key.size() + 1;
    void *pKey = malloc(cbKey);
    if (!pKey) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(pKey, key.c_str(), cbKey);
    int cbKeyBuf = static_cast<int>(cbKey);
    void *pValue = nullptr;
    int cbValue = 0;
    int ret = 0;
    QLIBCBdbCursorSetType(pUidDb, QLIB_BDB_CURSOR_SET_RANGE);
    for (;;) {
        if (QLIBCBdbCursorGet(pUidDb, 0, &pKey, &cbKeyBuf, &pValue, &cbValue) != 0) {
            ret = QLIBCErrGet() == ERR_DB_END ? 0 : -1;
            break;
        }
        if (static_cast<size_t>(cbKeyBuf) != cbKey || memcmp(pKey, key.c_str(), cbKey) != 0) {
            break;
        }
        const char *p = static_cast<const char *>(pValue);
        pValues->emplace_back(p, strnlen(p, static_cast<size_t>(cbValue)));
        QLIBCBdbCursorSetType(pUidDb, QLIB_BDB_CURSOR_NEXT);
    }
    QLIBCBdbCursorSetType(pUidDb, QLIB_BDB_CURSOR_NEXT);
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return ret;
}

std::vector<std::string> UserSplitLine(const char *szLine)
{
    std::vector<std::string> fields;
    const char *p = szLine;
    for (;;) {
        const char *pColon = strchr(p, ':');
        if (!pColon) {
            fields.emplace_back(p);
            return fields;
        }
        fields.emplace_back(p, static_cast<size_t>(pColon - p));
        p = pColon + 1;
    }
}

int UserGrowBlock(void **ppBlock, int *pcbBlock, size_t cbNeed)
{
    if (!ppBlock || !pcbBlock || (*ppBlock && *pcbBlock <= 0) || cbNeed > INT32_MAX) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbAlloc = *ppBlock ? static_cast<size_t>(*pcbBlock) : 0;
    if (QLIBCCheckAndRealloc(ppBlock, &cbAlloc, cbNeed) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc() failed! qorverr=0x%04X", QLIBCErrGet());
        *pcbBlock = 0;
        return -1;
    }
    *pcbBlock = static_cast<int>(cbAlloc);
    memset(*ppBlock, 0, cbAlloc);
    return 0;
}
