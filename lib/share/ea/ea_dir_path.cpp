// The EA folder of an entry, or the per-entry folder inside it.
#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

// Writes the EA folder of szPath into szBuf, or with mode 0 that folder plus "/" and the entry's
// last component. Returns 0, or -1 with the error record and errno set.
int QORVEADirPath(int mode, const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || !*szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        errno = ENOENT;
        return -1;
    }
    size_t n = strlen(szPath);
    // The early bound checks only the input length. A 4089-byte path gives 4096 and is refused. A
    // negative cbBuf is refused before the cast could turn it into a huge size.
    if (n + 7 >= 4096 || cbBuf < 0 || n + 8 > static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_NAME_TOO_LONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::string path = ea::DropTrailingSlash(szPath);
    std::string result = ea::FolderPrefix(path);
    result.append(QORV_EA_DIR);
    if (mode == 0) {
        result.append(1, '/').append(ea::LastComponent(path));
    }
    // Mode 0 appends the last component, so the early check does not bound the final length and
    // this copy can still fail.
    if (!ea::PutResult(result, szBuf, cbBuf)) {
        QLIB_ERR_SET(ERR_NAME_TOO_LONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}
