// Builds a name unique within the process's life: the prefix, the process
// id, a hyphen and a per-process counter.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"

namespace
{
int gTmpNameCounter = 0;
}

int QLIBCFileTmpName(const char *szPrefix, char *szBuf, int cbBuf)
{
    if (!szPrefix || !szBuf || cbBuf < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memset(szBuf, 0, static_cast<size_t>(cbBuf));
    int cb =
        snprintf(szBuf, static_cast<size_t>(cbBuf), "%s%d-%d", szPrefix, static_cast<int>(getpid()), gTmpNameCounter++);
    if (cb < 0 || cb >= cbBuf) {
        if (cbBuf > 0) {
            memset(szBuf, 0, static_cast<size_t>(cbBuf));
        }
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}
