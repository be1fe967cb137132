// Writes "/etc/group" and "/etc/group_desc" whole from the group database,
// after every change: the index line, then the local groups in rising gid
// order with their descriptions. Both files are written to temporary files
// beside them with the old files' mode and owner, flushed and synced, and
// only then renamed over the old ones, so a power cut leaves either the old
// or the new files, never an empty group file.
//
// The database holds the change the dump was to carry out. While the files
// are not (both) written, the parts' sync times read 0, so whoever opens
// the database next rebuilds it from the files: a change the dump could not
// write never reaches the files later, after its caller was told it failed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

namespace
{

// One temporary file of the dump: its text is gathered first and written
// in one go.
struct DumpFile {
    const char *szTmp;
    const char *szFile;
    std::string text;
    FILE *fp = nullptr;

    ~DumpFile()
    {
        if (fp) {
            fclose(fp);
        }
    }

    // Creates the temporary file with the mode and owner of the file it
    // will replace (0644 and this process's when there is none), before
    // any byte is in it.
    bool Open()
    {
        struct stat st;
        bool blOld = stat(szFile, &st) == 0;
        mode_t mode = blOld ? (st.st_mode & 07777) : 0644;
        FdGuard fd(open(szTmp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.fd < 0 || fchmod(fd.fd, mode) != 0 ||
            (blOld && (st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd.fd, st.st_uid, st.st_gid) != 0)) {
            return false;
        }
        fp = fdopen(fd.fd, "w");
        if (!fp) {
            return false;
        }
        fd.fd = -1;
        return true;
    }

    // Writes the text, flushes and syncs. False with the error record set.
    bool Commit()
    {
        errno = 0;
        if (fwrite(text.data(), 1, text.size(), fp) != text.size() || fflush(fp) != 0) {
            int err = errno ? errno : EIO;
            errno = err;
            QLIB_LOGERR("fflush() failed!! errno=%d/%m", err);
            QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
            return false;
        }
        if (fsync(fileno(fp)) != 0) {
            int err = errno;
            QLIB_LOGERR("fsync() failed!! errno=%d/%m", err);
            QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
            return false;
        }
        return true;
    }
};

// Gathers the lines of the local groups, walking the gid part in key order
// (rising gid). False with the error record set.
bool GatherGroups(PQORVGROUPDB pGroupDB, DumpFile &group, DumpFile &desc)
{
    if (QLIBCBdbCursorSetType(pGroupDB->pGRPGID, QLIB_BDB_CURSOR_FIRST) != 0) {
        return false;
    }
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    bool blStarted = false;
    bool blOk = true;
    // Two lines of one name (in any case) in "/etc/group" leave two gid
    // records naming one group: it is written once.
    std::unordered_set<std::string> written;
    std::string line;
    while (QLIBCBdbCursorGet(pGroupDB->pGRPGID, 1, &pKey, &cbKey, &pValue, &cbValue) == 0) {
        if (!blStarted && QLIBCBdbCursorSetType(pGroupDB->pGRPGID, QLIB_BDB_CURSOR_NEXT) != 0) {
            blOk = false;
            break;
        }
        blStarted = true;
        std::string key(static_cast<const char *>(pValue), strnlen(static_cast<const char *>(pValue), cbValue));
        if (AccountTypeOfName(key.c_str()) != QORV_ACCOUNT_LOCAL || !written.insert(key).second) {
            continue;
        }
        if (accounts::GetText(pGroupDB->pGRPName, key, &line) != 0) {
            if (QLIBCErrGet() == ERR_NOT_FOUND) {
                QLIB_LOGERR("QLIBCSzHashGetValue(%s) failed", key.c_str());
            }
            blOk = false;
            break;
        }
        group.text += line;
        group.text += '\n';
        if (accounts::GetText(pGroupDB->pGRPDesc, key, &line) == 0) {
            desc.text += line;
            desc.text += '\n';
        } else if (QLIBCErrGet() != ERR_NOT_FOUND) {
            blOk = false;
            break;
        }
    }
    if (blOk && QLIBCErrGet() != ERR_DB_END) {
        blOk = false;
    }
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return blOk;
}

} // namespace

int QORVGroupDBDump(PQORVGROUPDB pGroupDB)
{
    if (!pGroupDB || !pGroupDB->pGRPName || !pGroupDB->pGRPGID || !pGroupDB->pGRPDesc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBBDB rgpParts[] = {pGroupDB->pGRPName, pGroupDB->pGRPGID, pGroupDB->pGRPDesc};
    DumpFile group{QORV_GROUP_TMP_FILE, QORV_GROUP_FILE, {}};
    DumpFile desc{QORV_GROUP_DESC_TMP_FILE, QORV_GROUP_DESC_FILE, {}};
    auto fail = [&]() {
        int code = QLIBCErrGet();
        const char *szFile = QLIBCErrGetFile();
        int line = QLIBCErrGetLine();
        for (DumpFile *p : {&group, &desc}) {
            if (p->fp) {
                fclose(p->fp);
                p->fp = nullptr;
            }
        }
        GROUPIRemoveTempFiles();
        accounts::ClearSyncTimes(rgpParts, GROUP_DB_NPARTS);
        QLIBCErrSet(code ? code : ERR_WRITE, szFile, line);
        return -1;
    };

    for (DumpFile *p : {&group, &desc}) {
        if (!p->Open()) {
            QLIB_LOGERR("Fail to open file[%s]", p->szTmp);
            QLIB_ERR_SET(ERR_OPEN);
            return fail();
        }
    }

    void *pValue = nullptr;
    int cbValue = 0;
    int32_t gidCurrent = 0;
    int ret =
        QLIBCBdbGet(pGroupDB->pGRPGID, QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN, &pValue, &cbValue);
    if (ret == 0 && cbValue == static_cast<int>(sizeof(gidCurrent))) {
        memcpy(&gidCurrent, pValue, sizeof(gidCurrent));
    }
    QLIBCBdbFree(pValue);
    if (ret != 0 || cbValue != static_cast<int>(sizeof(gidCurrent))) {
        if (ret == 0) {
            QLIB_ERR_SET(ERR_READ);
        }
        QLIB_LOGERR("QLIBCBdbGet(#CURRENT_GID) failed, qorverr=0x%04X", QLIBCErrGet());
        return fail();
    }
    char szIndex[64];
    snprintf(szIndex, sizeof(szIndex), QORV_GROUP_GID_INDEX_FORMAT, QORV_GROUP_GID_INDEX_MARKER, gidCurrent);
    group.text = szIndex;

    if (!GatherGroups(pGroupDB, group, desc)) {
        return fail();
    }
    if (!group.Commit() || !desc.Commit()) {
        return fail();
    }

    // From the first rename on, the files may be newer than the database
    // says, until the new times are stored below.
    if (accounts::ClearSyncTimes(rgpParts, GROUP_DB_NPARTS) != 0) {
        return fail();
    }
    if (GROUPIRenameTempFiles() != 0) {
        QLIB_LOGERR("GROUPIRenameTempFiles() failed!! errno=%d/%m", errno);
        return fail();
    }
    if (GROUPIRemoveTempFiles() != 0) {
        QLIB_LOGERR("GROUPIRemoveTempFiles() failed!! errno=%d/%m", errno);
        return -1;
    }
    if (GroupDbConfSyncTimeSet(pGroupDB, group.fp, desc.fp) != 0) {
        QLIB_LOGERR("GroupDbConfSyncTimeSet() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
