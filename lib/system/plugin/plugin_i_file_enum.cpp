// Collects the hooks of one folder that speak the module's version. Hooks
// run as root, so only files root owns and nobody else may change are asked
// at all, and the question itself has the run's time limit: a hook that
// hangs cannot hold up the change (or the lock its caller holds).
#include <sys/stat.h>

#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_plugin.h"
#include "qorv_plugin_int.h"

int PluginIFileEnum(PQLIBSZLIST *ppslPlugin, const char *szDir, int nMajor, int nMinor)
{
    if (!ppslPlugin || !*ppslPlugin || !szDir) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(szDir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        return 0;
    }
    std::unique_ptr<QLIBSZLIST, void (*)(PQLIBSZLIST)> names(QLIBCSzListAlloc(1024), &QLIBCSzListFree);
    if (!names) {
        QLIB_LOGERR("Plugin file enum fail!:%s[0x%04X %s:%d]", szDir, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    PQLIBSZLIST pslNames = names.release();
    int cNames = QLIBCFileEnumDir(szDir, nullptr, &pslNames, QLIB_DIR_FILES);
    names.reset(pslNames);
    if (cNames < 0) {
        QLIB_LOGERR("Plugin file enum fail!:%s[0x%04X %s:%d]", szDir, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }

    for (int i = 0; i < cNames; ++i) {
        std::string path = std::string(szDir) + "/" + QLIBCSzListGet(names.get(), i);
        if (PluginICheckFile(path.c_str()) != 0) {
            continue;
        }
        std::string answer;
        if (!PluginIAskVersion(path.c_str(), &answer) || !PluginIVersionFits(answer, nMajor, nMinor)) {
            continue;
        }
        if (QLIBCSzListPush(ppslPlugin, path.c_str()) < 0) {
            return -1;
        }
    }
    return 0;
}
