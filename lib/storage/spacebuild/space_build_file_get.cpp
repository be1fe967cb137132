// Reads the task files the storage manager keeps for its running jobs in
// "/tmp/space". The file of a job whose process is gone is removed, so a
// crashed job's space stops showing as being built.
//
// The storage manager creates a task file before it writes it: a file from
// which nothing can be read yet, or that is gone by the time it is opened
// (the job just ended), is passed over. Failing on it would fail every
// space listing of the system for that moment.
//
// "/tmp/space" is made by root and shut to everyone else; a folder at that
// name that another user owns or may write, or a link there, holds no task
// of the storage manager's: nothing in it is read or removed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qlib_str.h"
#include "qorv_spacebuild.h"

namespace
{

constexpr const char *kPrefix = "space_building_";
constexpr size_t kPathMax = 63;
const char *const kKeys[] = {"pid",          "path",      "space_type",       "device_type", "build_task", "step",
                             "is_add_spare", "pool_path", "building_devices", "disks",       "raid_level"};

struct Dir {
    DIR *p;
    explicit Dir(DIR *pDir) : p(pDir) {}
    Dir(const Dir &) = delete;
    Dir &operator=(const Dir &) = delete;
    ~Dir()
    {
        if (p) {
            closedir(p);
        }
    }
};

// "space_building_<pid>_<n>", both numbers decimal digits and nothing after
// them. The job's process id, or -1 for any other name.
long TaskFilePid(const char *szName)
{
    size_t cchPrefix = strlen(kPrefix);
    if (strncmp(szName, kPrefix, cchPrefix) != 0) {
        return -1;
    }
    const char *p = szName + cchPrefix;
    size_t cchPid = strspn(p, "0123456789");
    if (cchPid == 0 || cchPid > 9 || p[cchPid] != '_') {
        return -1;
    }
    const char *szSecond = p + cchPid + 1;
    size_t cchSecond = strspn(szSecond, "0123456789");
    if (cchSecond == 0 || cchSecond > 9 || szSecond[cchSecond] != '\0') {
        return -1;
    }
    return strtol(p, nullptr, 10);
}

// The folder open on fd is root's (or this process's user's) and no one
// else may write in it.
bool OwnFolder(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_uid == 0 || st.st_uid == geteuid()) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int Number(PQLIBSZHASH psh, const char *szKey)
{
    const char *szValue = QLIBCSzHashGetValue(psh, szKey);
    return szValue ? atoi(szValue) : 0;
}

// False when the value does not fit the field: a cut path would show the
// job as building another space.
bool Text(PQLIBSZHASH psh, const char *szKey, char *szField, size_t cbField)
{
    const char *szValue = QLIBCSzHashGetValue(psh, szKey);
    return QLIBCCopyOut(szField, cbField, szValue ? szValue : "") == 0;
}

void Devices(PQLIBSZHASH psh, const char *szKey, PQLIBSZLIST *ppsl)
{
    const char *szValue = QLIBCSzHashGetValue(psh, szKey);
    if (szValue && QLIBCStrTok(szValue, ",", ppsl) < 0) {
        QLIB_LOG(LOG_DEBUG, "Failed to QLIBCStrTok, val='%s'", szValue);
        QLIBCSzListReset(*ppsl);
    }
}

// Reads one task file of a running job. 1 with the new task, 0 when the
// file holds nothing yet, is gone or names a path its record cannot hold,
// -1 on failure.
int ReadTask(const std::string &szPath, PQLIBSZLIST pslKeys, PQLIBSZHASH *ppsh, SPACE_BUILD_TASK **ppTask)
{
    QLIBCSzHashClear(*ppsh);
    int nRead = QLIBCFileGetKeys(szPath.c_str(), pslKeys, ppsh, "=");
    if (nRead < 0 && access(szPath.c_str(), F_OK) != 0 && errno == ENOENT) {
        QLIB_LOG(LOG_DEBUG, "%s is gone", szPath.c_str());
        return 0;
    }
    if (nRead < 0) {
        QLIB_LOG(LOG_DEBUG, "Failed to alloc open %s, errno=%m", szPath.c_str());
        if (QLIBCErrGet() == ERR_OPEN) {
            QLIB_ERR_SET(ERR_NOT_EXIST);
        }
        return -1;
    }
    if (nRead == 0) {
        QLIB_LOG(LOG_DEBUG, "nothing to read in %s yet", szPath.c_str());
        return 0;
    }
    SPACE_BUILD_TASK *pTask = QORVSpaceBuildFileObjectAlloc();
    if (!pTask) {
        return -1;
    }
    pTask->nPid = Number(*ppsh, "pid");
    pTask->nSpaceType = Number(*ppsh, "space_type");
    pTask->nDeviceType = Number(*ppsh, "device_type");
    pTask->nBuildTask = Number(*ppsh, "build_task");
    pTask->nStep = Number(*ppsh, "step");
    pTask->nRaidLevel = Number(*ppsh, "raid_level");
    pTask->blAddSpare = Number(*ppsh, "is_add_spare");
    if (!Text(*ppsh, "path", pTask->szPath, sizeof(pTask->szPath)) ||
        !Text(*ppsh, "pool_path", pTask->szPoolPath, sizeof(pTask->szPoolPath))) {
        QLIB_LOGERR("a path in %s does not fit the task record", szPath.c_str());
        QORVSpaceBuildFileObjectFree(pTask);
        return 0;
    }
    Devices(*ppsh, "building_devices", &pTask->pslBuildingDevices);
    Devices(*ppsh, "disks", &pTask->pslDisks);
    *ppTask = pTask;
    return 1;
}

} // namespace

int QORVSpaceBuildFileGet(SPACE_BUILD_TASK **ppList)
{
    if (!ppList || *ppList) {
        QLIB_LOG(LOG_DEBUG, "Parameter error");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (lstat(SPACE_BUILD_DIR, &st) != 0) {
        if (errno == ENOENT) {
            return 0;
        }
        QLIB_LOGERR("Failed to access /tmp/space, errno=%m");
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    int fdDir = open(SPACE_BUILD_DIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fdDir >= 0 && !OwnFolder(fdDir)) {
        close(fdDir);
        QLIB_LOGERR("Refused %s: not a folder of root's own; no task read", SPACE_BUILD_DIR);
        return 0;
    }
    if (fdDir < 0 && errno == ELOOP) {
        QLIB_LOGERR("Refused %s: not a folder of root's own; no task read", SPACE_BUILD_DIR);
        return 0;
    }
    Dir dir(fdDir < 0 ? nullptr : fdopendir(fdDir));
    if (!dir.p) {
        int err = errno;
        if (fdDir >= 0) {
            close(fdDir);
        }
        errno = err;
        QLIB_LOGERR("Failed to alloc open dir %s, errno=%m", SPACE_BUILD_DIR);
        QLIB_ERR_SET(errno == ENOENT ? ERR_NOT_EXIST : ERR_OPEN);
        return -1;
    }
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    PQLIBSZLIST pslKeys = QLIBCSzListAlloc(1024);
    bool blFailed = !psh || !pslKeys;
    if (blFailed) {
        QLIB_LOGERR("Failed to alloc hash, qorv_err = 0x%X", QLIBCErrGet());
    }
    for (const char *szKey : kKeys) {
        if (!blFailed && QLIBCSzListPush(&pslKeys, szKey) < 0) {
            QLIB_LOGERR("Failed to alloc hash, qorv_err = 0x%X", QLIBCErrGet());
            blFailed = true;
        }
    }
    SPACE_BUILD_TASK *pList = nullptr;
    while (!blFailed) {
        errno = 0;
        struct dirent *pEntry = readdir(dir.p);
        if (!pEntry) {
            break;
        }
        long nPid = TaskFilePid(pEntry->d_name);
        if (nPid < 0) {
            continue;
        }
        std::string szPath = std::string(SPACE_BUILD_DIR "/") + pEntry->d_name;
        if (szPath.size() > kPathMax) {
            continue;
        }
        if (!QLIBCProcAlive(static_cast<pid_t>(nPid))) {
            unlink(szPath.c_str());
            continue;
        }
        SPACE_BUILD_TASK *pTask = nullptr;
        int ret = ReadTask(szPath, pslKeys, &psh, &pTask);
        if (ret < 0) {
            blFailed = true;
        } else if (ret > 0) {
            QORVSpaceBuildFileObjectPush(&pList, pTask);
        }
    }
    QLIBCSzHashFree(psh);
    QLIBCSzListFree(pslKeys);
    if (blFailed) {
        QORVSpaceBuildFileObjectFree(pList);
        return -1;
    }
    *ppList = pList;
    return 0;
}
