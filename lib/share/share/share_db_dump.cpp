// Rewrites the share configuration from the database: the list sections
// first ("#" keys sort before every share), then the shares in key order,
// into "smb.conf.tmp", synced and renamed over "smb.conf"; the new file's
// time is then stored, so the next check finds the database current.
//
// After any failure the stored time is cleared: the database may already
// hold the change the file did not get, and the next check must rebuild
// from the file as it stands instead of finding the database current and
// letting the next dump write what failed here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

FILE *OpenTemp()
{
    struct stat st;
    mode_t mode = stat(QORV_SMB_CONF, &st) == 0 ? (st.st_mode & 07777) : 0644;
    int fd = open(QORV_SMB_CONF_TMP, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return nullptr;
    }
    if (fchmod(fd, mode) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        close(fd);
        return nullptr;
    }
    // The file is written whole: large pieces, not a system call per 4 KiB.
    // Without the larger buffer it is still written, only more slowly.
    (void)setvbuf(fp, nullptr, _IOFBF, size_t{256} * 1024);
    return fp;
}

// Writes every section. 0 or -1.
int WriteSections(PQLIBBDB pDb, FILE *fp)
{
    if (QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_FIRST) != 0) {
        QLIB_LOGERR("QLIBCBdbCursorSetType() failed, qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    share::Heap<void> key;
    share::Heap<void> value;
    int cbKey = 0;
    int cbValue = 0;
    share::ShareRec share;
    bool blFirst = true;
    for (;;) {
        if (QLIBCBdbCursorGet(pDb, 0, &key.p, &cbKey, &value.p, &cbValue) != 0) {
            if (QLIBCErrGet() == ERR_DB_END) {
                return 0;
            }
            QLIB_LOGERR("QLIBCBdbCursorGet() failed, qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        if (blFirst) {
            blFirst = false;
            if (pDb->cursorMode != QLIB_BDB_CURSOR_NEXT && QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_NEXT) != 0) {
                QLIB_LOGERR("QLIBCBdbCursorSetType() failed, qorverr=0x%04X", QLIBCErrGet());
                return -1;
            }
        }
        const char *szKey = static_cast<const char *>(key.p);
        if (!szKey || cbKey <= 0) {
            QLIB_LOG(LOG_WARNING, "QLIBCBdbCursorGet() get a NULL key!");
            continue;
        }
        if (szKey[0] == '#') {
            std::string rest(szKey + 1, strnlen(szKey + 1, static_cast<size_t>(cbKey - 1)));
            if (QORVShareSectionTypeGet(rest.c_str()) != QORV_SHARE_SECTION_LIST) {
                continue;
            }
            PQLIBSZLIST psl = nullptr;
            if (!value.p || cbValue <= 0) {
                QLIB_ERR_SET(ERR_BAD_PARAMETER);
            } else if (!(psl = QLIBCListDBUnpack(value.p, static_cast<size_t>(cbValue)))) {
                QLIB_LOGERR("errno=%d QLIBCListDBUnpack() failed!!", QLIBCErrGet());
            }
            int rc = psl ? ReservedSectionDump(fp, psl) : -1;
            QLIBCSzListFree(psl);
            if (rc != 0) {
                QLIB_LOGERR("ReservedSectionDump() failed! key=%s, qorverr=0x%04X", rest.c_str(), QLIBCErrGet());
                return -1;
            }
            continue;
        }
        if (QORVShareDBUnPack(value.p, cbValue, &share.p) != 0) {
            QLIB_LOGERR("QORVShareDBUnPack() failed!! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        if (GeneralSectionDump(fp, share.p) != 0) {
            QLIB_LOGERR("GeneralSectionDump() failed!! key=%.*s, qorverr=0x%04X", cbKey, szKey, QLIBCErrGet());
            return -1;
        }
    }
}

} // namespace

int QORVShareDBDump(PQORVSHAREDB pShareDB)
{
    if (!pShareDB || !pShareDB->pDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr out(OpenTemp());
    if (!out) {
        QLIB_LOGERR("open %s failed, errno=%d/%s", QORV_SMB_CONF_TMP, errno, strerror(errno));
        QLIBCBdbConfSyncTimeSet(pShareDB->pDb, 0);
        QLIBCBdbSync(pShareDB->pDb);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = WriteSections(pShareDB->pDb, out.get());
    if (ret == 0 && (fflush(out.get()) != 0 || ferror(out.get()) || fsync(fileno(out.get())) != 0)) {
        int err = errno;
        QLIB_LOGERR("fflush failed!! errno=%d/%s", err, strerror(err));
        QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
        ret = -1;
    }
    if (ret == 0 && rename(QORV_SMB_CONF_TMP, QORV_SMB_CONF) != 0) {
        int err = errno;
        QLIB_LOGERR("rename %s failed, errno=%d/%s", QORV_SMB_CONF_TMP, err, strerror(err));
        QLIB_ERR_SET(ERR_RENAME);
        ret = -1;
    }
    if (ret != 0) {
        int err = QLIBCErrGet();
        if (unlink(QORV_SMB_CONF_TMP) != 0 && errno != ENOENT) {
            err = ERR_RMDIR;
        }
        QLIBCBdbConfSyncTimeSet(pShareDB->pDb, 0);
        QLIBCBdbSync(pShareDB->pDb);
        QLIB_ERR_SET(err);
        return -1;
    }
    // The new file is in place; its time, read from the stream still open,
    // is the one the database now matches.
    struct stat st;
    if (fstat(fileno(out.get()), &st) != 0) {
        int err = errno;
        QLIB_LOGERR("stat() [%s] failed, errno=%d/%s", QORV_SMB_CONF, err, strerror(err));
        QLIB_ERR_SET(ERR_STAT);
        ret = -1;
    } else if (QLIBCBdbConfSyncTimeSet(pShareDB->pDb, st.st_mtime) != 0) {
        QLIB_LOGERR("QLIBCBdbConfSyncTimeSet() failed!! qorverr=0x%04X", QLIBCErrGet());
        ret = -1;
    }
    if (ret != 0) {
        int err = QLIBCErrGet();
        QLIB_LOGERR("ShareDbConfSyncTimeSet() failed! qorverr=0x%04X", err);
        QLIBCBdbConfSyncTimeSet(pShareDB->pDb, 0);
        QLIBCBdbSync(pShareDB->pDb);
        QLIB_ERR_SET(err);
    }
    return ret;
}
