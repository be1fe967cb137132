// Percent done of a running resize2fs, from its progress file in "/tmp"
// (believed only as a file of root's own). While resize2fs runs the call
// waits for a usable file; when it is not seen running for four seconds
// there is nothing to wait for.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qorv_fs.h"

namespace
{

constexpr int kLooksWhileNotRunning = 4;
constexpr size_t kPercentChars = 7;

} // namespace

int QORVFSExpandProgress(const char *szDevPath, float *pfPercent)
{
    if (!szDevPath || !pfPercent) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szKey[128];
    if (QORVFSProgressKeyGet(szDevPath, szKey, sizeof(szKey)) != 0) {
        return -1;
    }
    std::string szFile = std::string("/tmp/resize2fs.progress.") + szKey;
    for (int nCounter = 0;;) {
        if (QLIBCProcIsRunning("resize2fs") != 1) {
            if (nCounter == kLooksWhileNotRunning) {
                *pfPercent = 0;
                return -1;
            }
            ++nCounter;
            sleep(1);
            continue;
        }
        FilePtr progress(storage::OwnFileOpen(szFile.c_str()));
        if (progress) {
            char szPercent[kPercentChars + 1] = {};
            size_t cch = fread(szPercent, 1, kPercentChars, progress.get());
            szPercent[cch] = '\0';
            float fPercent = static_cast<float>(atof(szPercent));
            if (fPercent >= 0) {
                *pfPercent = fPercent;
                return 0;
            }
            QLIB_LOGERR("percent is illegal after fget and atof, progress file %s, percent=%f, errno=%m",
                        szFile.c_str(), static_cast<double>(fPercent));
        }
        nCounter = 1;
        sleep(1);
    }
}
