// The single USB backup of old releases becomes the local backup set
// "MyBackupSet": its folders (or, when it named none, every internal shared
// folder), the identifier and result of its last run and its scheduled
// job. A unit that has local sets already has nothing to convert.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_str.h"
#include "qorv_bkpconf.h"
#include "qorv_sched.h"
#include "qorv_share.h"

namespace
{

const char *const kSetName = "MyBackupSet";
const char *const kOldCommand = "/usr/qorv/bin/qorvusbbkp";
const char *const kNewCommand = "/usr/qorv/bin/qorvlocalbkp";

bool ReadInfo(const char *szFile, const char *szKey, char *szBuf, int cbBuf)
{
    if (QLIBCFileGetKeyValue(szFile, szKey, szBuf, cbBuf, 0) < 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], qorverr=[0x%04X]", szFile, szKey,
                    QLIBCErrGet());
        return false;
    }
    return true;
}

// Every internal shared folder, joined by ",".
void AllLocalShares(std::vector<char> &shares)
{
    MIGRSzList names(QLIBCSzListAlloc(1024));
    if (!names.psl || QORVShareEnum(&names.psl, QORV_SHARE_ENUM_INTERNAL) < 0) {
        QLIB_LOGERR("Fail to enum local shares!! qorverr=[0x%04X]", QLIBCErrGet());
        return;
    }
    std::vector<const char *> items;
    items.reserve(names.psl->nItem);
    for (int i = 0; i < static_cast<int>(names.psl->nItem); ++i) {
        items.push_back(QLIBCSzListGet(names.psl, i));
    }
    char *szJoined = nullptr;
    size_t cbJoined = 0;
    if (QLIBStrJoin(items.data(), static_cast<int>(items.size()), ",", &szJoined, &cbJoined) != 0) {
        QLIB_LOGERR("QLIBStrJoin() failed!! qorverr=[0x%04X]", QLIBCErrGet());
        free(szJoined);
        return;
    }
    shares.assign(szJoined, szJoined + strlen(szJoined) + 1);
    free(szJoined);
}

void MoveSchedule()
{
    QORVSCHEDULE sched = {};
    int got = QORVScheduleGet(kOldCommand, &sched);
    if (got < 0) {
        QLIB_LOGERR("Failed to get backup schedule. szCmd=[%s] errno=[0x%04X]", kOldCommand, QLIBCErrGet());
        return;
    }
    if (got == 0) {
        return;
    }
    // Both parts are fixed names, far shorter than the command field.
    (void)snprintf(sched.szCommand, sizeof(sched.szCommand), "%s -a \"%s\"", kNewCommand, kSetName);
    if (QORVScheduleSet(&sched, 0) != 0) {
        QLIB_LOGERR("QORVScheduleSet() failed!! szCmd=[%s], errno=[0x%04X]", sched.szCommand, QLIBCErrGet());
    }
    if (QORVScheduleRemove(kOldCommand) != 0) {
        QLIB_LOGERR("QORVScheduleRemove() failed!! szCmd=[%s], qorverr=[0x%04X]", kOldCommand, QLIBCErrGet());
    }
}

int ConvertUsbBackup()
{
    char szMax[32] = {};
    if (!ReadInfo(QLIB_DEFAULTS_INFO_FILE, "maxshares", szMax, sizeof(szMax))) {
        return -1;
    }
    long nMax = strtol(szMax, nullptr, 10);
    if (nMax < 1) {
        nMax = 1;
    }
    size_t cbShares = static_cast<size_t>(nMax) * 493;
    std::vector<char> shares(cbShares, 0);
    if (!ReadInfo(QLIB_INFO_FILE, "usbbkpshares", shares.data(), static_cast<int>(cbShares))) {
        return -1;
    }
    if (!shares[0]) {
        AllLocalShares(shares);
    }
    std::vector<char> folders(4095, 0);
    if (UPDTSharesToFolders(shares.data(), folders.data(), static_cast<int>(folders.size())) != 0) {
        QLIB_LOGERR("Fail to convert bkp_shares to bkp_folders!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    char szId[28] = {};
    char szResult[64] = {};
    if (!ReadInfo(QLIB_INFO_FILE, "usbbkpid", szId, sizeof(szId)) ||
        !ReadInfo(QLIB_INFO_FILE, "usbbkpresult", szResult, sizeof(szResult))) {
        return -1;
    }
    // The identifier starts with the time of the run; one that does not
    // leaves the last run unknown rather than dated "0000/00/00 00:00".
    char szTime[64] = {};
    int year = 0, mon = 0, day = 0, hour = 0, min = 0, sec = 0;
    if (szId[0] && sscanf(szId, "%04d%02d%02d%02d%02d%02d-", &year, &mon, &day, &hour, &min, &sec) == 6) {
        (void)snprintf(szTime, sizeof(szTime), "%04d/%02d/%02d %02d:%02d", year, mon, day, hour, min);
    }
    char szEmpty[1] = "";
    std::string strName = kSetName, strDestShare = "usbbackup";
    QORVLOCALBKPCONF rec = {};
    rec.iDestType = QORV_LOCALBKP_DEST_USBBKP;
    rec.szSetName = strName.data();
    rec.szDestId = szId;
    rec.szDestShare = strDestShare.data();
    rec.szBkpFolders = folders.data();
    rec.szBkpApps = szEmpty;
    rec.szLastBkpTime = szTime;
    rec.szLastBkpResult = szResult;
    rec.szDestDirectory = szEmpty;
    rec.szTaskId = szEmpty;
    if (QORVLocalBkpConfSetOne(nullptr, &rec) != 0) {
        QLIB_LOGERR("QORVLocalBkpConfSetOne() failed!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    for (const char *szKey : {"usbbkpshares", "usbbkpid", "usbbkpresult"}) {
        if (QLIBCFileSetLine(QLIB_INFO_FILE, szKey, nullptr, 0) < 0) {
            QLIB_LOGERR("File to remove the line [%s]!! szFile=[%s],  qorverr=[0x%04X]", szKey, QLIB_INFO_FILE,
                        QLIBCErrGet());
        }
    }
    MoveSchedule();
    return 0;
}

} // namespace

int UpdateLocalbkp()
{
    // Local sets exist already: the USB backup was converted, or never was.
    if (QLIBCFileExist(QORV_LOCALBKP_CONF)) {
        return 0;
    }
    int ret = ConvertUsbBackup();
    QLIB_LOGERR("%s, err=%d", "UpdateLocalbkp", ret);
    return ret;
}
