// The database server of older releases kept its data on the system
// partition, which is small and rewritten by every update. This release
// keeps it in "@database/pgsql" of a data volume: after a system migration
// the saved folder is put back there, otherwise the system copy moves to
// the first internal volume with room. The service link says where the
// data is; "runpgsql" switches the server on once its data has a place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qlib_szlist.h"
#include "qorv_copy.h"
#include "qorv_fs.h"
#include "qorv_service.h"
#include "qorv_sharemove.h"
#include "qorv_volpath.h"

namespace
{

const char *const kBackupMarker = "/.pgsql_bkp";
const char *const kSpaceTool = "/usr/qorv/bin/spacetool";
const char *const kServiceLink = "/var/services/pgsql";
// The owner of the database folders: the database owner's account and the
// users group.
const uid_t kDbUid = 1024;
const gid_t kDbGid = 100;

void SwitchServerOn()
{
    (void)QLIBCINFOSetKeyValue("runpgsql", "yes");
}

// The volume's "@database" folder as the server needs it: kept when it
// exists, else made 0755 and owned by the database owner.
int PrepareDatabaseDir(const std::string &dir)
{
    if (QORVShareSetDestFolder(dir.c_str(), 1, 0755) < 0) {
        QLIB_LOGERR("[%X] Failed to prepare dir = %s", QLIBCErrGet(), dir.c_str());
        return -1;
    }
    if (chown(dir.c_str(), kDbUid, kDbGid) != 0) {
        QLIB_LOGERR("Failed to chown to admin : %s , errno=%s", dir.c_str(), strerror(errno));
        return -1;
    }
    return 0;
}

// The volume a system migration saved the database on: the volume's UUID
// is the marker's first line, the space tool knows its path. "" on failure.
std::string SavedVolume()
{
    char szUuid[512] = {};
    {
        FilePtr fp(fopen(kBackupMarker, "re"));
        if (!fp) {
            QLIB_LOGERR("failed to read %s, errno=%m", kBackupMarker);
            return "";
        }
        if (!fgets(szUuid, sizeof(szUuid), fp.get()) || (UPDTCutNewline(szUuid), szUuid[0] == '\0')) {
            QLIB_LOGERR("failed to read uuid from %s, errno=%m", kBackupMarker);
            return "";
        }
    }
    char *const argv[] = {const_cast<char *>("spacetool"), const_cast<char *>("--get-volpath"), szUuid, nullptr};
    char szVolume[256] = {};
    int code = QLIBCProcExecPipe(kSpaceTool, argv, nullptr, 0, szVolume, sizeof(szVolume));
    if (code < 0 || code == 255) {
        QLIB_LOGERR("failed to popen(%s), errno=%m", (std::string(kSpaceTool) + " --get-volpath " + szUuid).c_str());
        return "";
    }
    UPDTCutNewline(szVolume);
    if (szVolume[0] == '\0') {
        QLIB_LOGERR("failed to read volume from %s, errno=%m", szUuid);
        return "";
    }
    return szVolume;
}

// Puts back the database folder a system migration saved as "@pgsql" on a
// volume. 0 when the service now points at the volume, -1 when the system
// copy is to be moved instead.
int RenamePgSQL()
{
    int ret = -1;
    std::string volume = SavedVolume();
    if (!volume.empty()) {
        const std::string saved = volume + "/@pgsql";
        const std::string dbDir = volume + "/@database";
        const std::string target = dbDir + "/pgsql";
        struct stat st = {};
        if (stat(saved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            QLIB_LOGERR("Skip restore pgSQL, because not found [%s]", saved.c_str());
            ret = 0;
        } else {
            QLIB_LOGERR("Restore pgsql database...");
            if (PrepareDatabaseDir(dbDir) == 0) {
                if (rename(saved.c_str(), target.c_str()) != 0) {
                    QLIB_LOGERR("Can not restore pgSQL, failed to rename [%s] to [%s], errno=%m ", saved.c_str(),
                                target.c_str());
                } else {
                    ret = 0;
                }
            }
        }
        if (ret == 0) {
            if (QORVServiceLinkSet(QORV_SERVICE_PGSQL, target.c_str()) != 0) {
                ret = -1;
            } else {
                (void)unlink(kBackupMarker);
            }
        }
    }
    QLIB_LOGERR("%s, err=%d", "RenamePgSQL", ret);
    return ret;
}

// Chooses the volume to move the system copy to: the first internal volume
// with more room than the database takes. The search result is 0, -1 when
// the volumes cannot be listed, or the MiB the database needs when no
// internal volume has room; *pAlready tells that the service's data is on
// a data volume already.
int UPDTFindVoltoMovePGSQL(std::string &volume, bool *pAlready)
{
    char szLink[1024] = {};
    ssize_t cb = readlink(kServiceLink, szLink, sizeof(szLink) - 1);
    if (cb >= 0 && std::string(szLink, static_cast<size_t>(cb)) != SZD_PGSQL_SYSTEM) {
        QLIB_LOGERR("pgsql has already on data volume");
        *pAlready = true;
        return 0;
    }
    if (access(SZD_PGSQL_SYSTEM, F_OK) != 0) {
        QLIB_LOGERR("not found %s: errno=%m", SZD_PGSQL_SYSTEM);
        return 0;
    }
    MIGRSzList list(1024);
    FS_PATH_FILTER filter = {"/volume", FS_MODE_RW};
    if (!list.psl || QORVFSPathEnum(&filter, &list.psl) != 0) {
        QLIB_LOGERR("Failed to enumerate file system path, errno=%d \n", QLIBCErrGet());
        return -1;
    }
    const uint64_t cbDatabase = QORVFSGetFullDirSize(SZD_PGSQL_SYSTEM);
    const int nPaths = static_cast<int>(list.psl->nItem);
    int nExternal = 0;
    for (int i = 0; i < nPaths; ++i) {
        const char *szPath = QLIBCSzListGet(list.psl, i);
        QORVVOLPATH volPath = {};
        if (QORVVolumePathParse(szPath, &volPath) != 1 || volPath.nKind != QORV_VOLUME_INTERNAL) {
            ++nExternal;
        } else if (volume.empty() && QORVFSGetFSAvailSize(szPath) > cbDatabase) {
            volume = szPath;
        }
    }
    int result = 0;
    if (nExternal < nPaths) {
        QLIB_LOGERR("[%s] Find [%d] internal volume, external volume count= [%d]", "UPDTFindVoltoMovePGSQL", nPaths,
                    nExternal);
        if (volume.empty()) {
            result = static_cast<int>(cbDatabase / 1048576 + 1);
        }
    }
    QLIB_LOGERR("%s, err=%d", "UPDTFindVoltoMovePGSQL", result);
    if (result > 0) {
        QLIB_LOGERR("Insufficient volume space for backing up pgsql. Please make [%d] MB free space and try again.",
                    result);
    }
    return result;
}

// Moves the system copy into the volume's "@database/pgsql". The server is
// switched on whatever happened: it finds its data where the link points.
void MoveToVolume(const std::string &volume)
{
    const std::string dbDir = volume + "/@database";
    if (PrepareDatabaseDir(dbDir) == 0) {
        const std::string target = dbDir + "/pgsql";
        QORVCOPYOPTION opt = {};
        opt.iOverwrite = 1;
        opt.blMove = 1;
        opt.blStopOnError = 1;
        if (QORVCopyFileCopyDirectory(SZD_PGSQL_SYSTEM, target.c_str(), &opt) < 0) {
            QLIB_LOGERR("Failed to move pgsql to %s", target.c_str());
        } else {
            (void)QORVServiceLinkSet(QORV_SERVICE_PGSQL, target.c_str());
        }
    }
    SwitchServerOn();
}

int MovePgSQL()
{
    if (!QLIBCConfSupportRaid()) {
        (void)QORVServiceLinkSet(QORV_SERVICE_PGSQL, "/volume1/@database/pgsql");
        SwitchServerOn();
        return 0;
    }
    if (access(kBackupMarker, F_OK) == 0 && RenamePgSQL() == 0) {
        return 0;
    }
    if (access(SZD_PGSQL_SYSTEM, F_OK) != 0) {
        return 0;
    }
    std::string volume;
    bool already = false;
    int search = UPDTFindVoltoMovePGSQL(volume, &already);
    if (volume.empty()) {
        QLIB_LOGERR("Not found volume for pgsql: ret=%d", search);
        // Data already on a volume is nothing to do; no volume with room is
        // a failure the user must act on.
        return already ? 0 : -1;
    }
    MoveToVolume(volume);
    return 0;
}

} // namespace

int UpdateMovePgSQL()
{
    int ret = MovePgSQL();
    QLIB_LOGERR("%s, err=%d", "UpdateMovePgSQL", ret);
    return ret;
}
