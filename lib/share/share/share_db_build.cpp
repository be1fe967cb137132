// Fills a share database from the share configuration in one pass: each
// share section becomes a record, each list section ("global", "home",
// "printers") a stored list of its lines; lines before the first header
// belong to no section and are dropped.
//
// A comment or a line that is no "key=value" inside a share section is
// logged and skipped rather than dropping the share: a share missing from
// the database would be deleted from the file by the next dump. The
// account databases are opened once for the whole pass; when they cannot
// be, no share could be read and the build fails rather than store none.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

struct LineBuf {
    char *p = nullptr;
    size_t cap = 0;
    ~LineBuf() { free(p); }
};

// The line without the tabs, line feeds, carriage returns and blanks at its
// ends, cut in place.
char *TrimBlanks(char *sz)
{
    while (*sz && strchr("\t\n\r ", *sz)) {
        ++sz;
    }
    size_t cch = strlen(sz);
    while (cch > 0 && strchr("\t\n\r ", sz[cch - 1])) {
        sz[--cch] = '\0';
    }
    return sz;
}

void Flush(PQORVSHAREDB pShareDB, PQLIBSZLIST *ppsl, PQLIBSZHASH *ppsh, const char *szName, int iSecType,
           share::AccountDbs *pAccounts)
{
    if (share::SetOne(pShareDB, *ppsl, *ppsh, szName, iSecType, pAccounts) != 0) {
        QLIB_LOGERR("ShareDBSetOne() failed! qorverr=0x%04X", QLIBCErrGet());
    }
    ShareDBSectionReset(*ppsl, *ppsh, iSecType);
}

} // namespace

int QORVShareDBBuild(FILE *fpConf, PQORVSHAREDB pShareDB)
{
    if (!fpConf || !pShareDB || !pShareDB->pDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    share::SzList list(QLIBCSzListAlloc(512));
    share::SzHash hash(QLIBCSzHashAlloc(1024));
    if (!list.p || !hash.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    share::AccountDbs accounts;
    if (!accounts.Open()) {
        QLIB_LOGERR("account databases not ready, qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    share::SzList pair(QLIBCSzListAlloc(512));
    if (!pair.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }

    char szName[QORV_SHARE_SECTION_NAME_SIZE] = "";
    int iSecType = QORV_SHARE_SECTION_NONE;
    bool blDropped = false; // the open list section lost a line: skip to the next header
    LineBuf line;
    ssize_t cch;
    while ((cch = getline(&line.p, &line.cap, fpConf)) >= 0) {
        if (share::IsSectionHeader(line.p, static_cast<size_t>(cch))) {
            if (iSecType != QORV_SHARE_SECTION_NONE) {
                Flush(pShareDB, &list.p, &hash.p, szName, iSecType, &accounts);
            }
            iSecType = QORV_SHARE_SECTION_NONE;
            blDropped = false;
            if (QORVShareParseSectionName(line.p, szName, sizeof(szName)) != 0) {
                QLIB_LOGERR("Failed to parse section name[%s], qorverr=0x%04X", line.p, QLIBCErrGet());
                continue;
            }
            int iType = QORVShareSectionTypeGet(szName);
            if (iType == QORV_SHARE_SECTION_LIST && QLIBCSzListPush(&list.p, szName) < 0) {
                QLIB_LOGERR("QLIBCSzListPush [%s] failed!! qorverr=0x%04X", szName, QLIBCErrGet());
                continue;
            }
            iSecType = iType;
            continue;
        }
        if (iSecType == QORV_SHARE_SECTION_NONE || blDropped) {
            continue;
        }
        if (memchr(line.p, '\0', static_cast<size_t>(cch))) {
            // A NUL would cut the line short unseen; the rest is not text.
            QLIB_LOGERR("NUL byte in a line of section[%s], line skipped", szName);
            continue;
        }
        if (iSecType == QORV_SHARE_SECTION_LIST) {
            // Kept as written but for the white space at its ends: taking
            // quotes off here would take another pair off at every rebuild
            // of what the dump writes back.
            if (QLIBCSzListPush(&list.p, TrimBlanks(line.p)) < 0) {
                QLIB_LOGERR("Failed to set section data. section[%s], qorverr=0x%04X", szName, QLIBCErrGet());
                ShareDBSectionReset(list.p, hash.p, iSecType);
                blDropped = true;
            }
            continue;
        }
        QLIBCStrTrimSpace(line.p, nullptr);
        if (line.p[0] == '\0') {
            continue;
        }
        const char *pEq = strchr(line.p, '=');
        if (line.p[0] == '#' || line.p[0] == ';' || !pEq) {
            QLIB_LOGERR("section[%s]: not a key=value line, skipped: [%s]", szName, line.p);
            continue;
        }
        QLIBCSzListReset(pair.p);
        if (QLIBCStrSepPair(line.p, &pair.p) != 0) {
            QLIB_LOGERR("section[%s]: line without a key, skipped: [%s]", szName, line.p);
            continue;
        }
        if (QLIBCSzHashSetValue(&hash.p, QLIBCSzListGet(pair.p, 0), QLIBCSzListGet(pair.p, 1)) < 0) {
            QLIB_LOGERR("Failed to set section data. section[%s], qorverr=0x%04X", szName, QLIBCErrGet());
            return -1;
        }
    }
    if (iSecType == QORV_SHARE_SECTION_NONE) {
        QLIB_LOGERR("section type is unexpected! iSecType=%d", iSecType);
        QLIB_LOGERR("ShareDBSetOne() failed! qorverr=0x%04X", QLIBCErrGet());
    } else {
        Flush(pShareDB, &list.p, &hash.p, szName, iSecType, &accounts);
    }
    if (ferror(fpConf)) {
        int err = errno;
        QLIB_LOGERR("Fail to read the end of the file. errno=%d/%s", err, strerror(err));
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    struct stat st;
    if (fstat(fileno(fpConf), &st) != 0) {
        int err = errno;
        QLIB_LOGERR("fstat() failed!! errno=%d/%s", err, strerror(err));
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    if (QLIBCBdbConfSyncTimeSet(pShareDB->pDb, st.st_mtime) != 0) {
        QLIB_LOGERR("QLIBCBdbConfSyncTimeSet() failed!! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
