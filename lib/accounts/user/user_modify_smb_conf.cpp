// Follows renamed users into the invalid, write and read lists of every
// share and writes the share configuration again.
#include <syslog.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_user.h"

namespace
{

// One share whose lists changed: its name and the three new lists.
struct ChangedShare {
    std::string name;
    PQORVSHARE pShare;
};

// The three lists of a share with the renames applied. 1 when any list
// changed (pNew then holds the record to store), 0, or -1.
int RewriteLists(const QORVSHARE *pShare, PQLIBSZHASH pshRename, PQORVSHARE *ppNew)
{
    const char *const rgszIn[3] = {pShare->szInvalidUsers ? pShare->szInvalidUsers : "",
                                   pShare->szWriteList ? pShare->szWriteList : "",
                                   pShare->szReadList ? pShare->szReadList : ""};
    char *rgszOut[3] = {};
    bool bChanged = false;
    for (int i = 0; i < 3; ++i) {
        size_t cb = 0;
        // A list that cannot be rewritten stays as it was.
        if (QORVUserModifyListConfig(rgszIn[i], &rgszOut[i], &cb, pshRename) == 1) {
            bChanged = true;
        } else {
            rgszOut[i] = nullptr;
        }
    }
    int ret = 0;
    if (bChanged) {
        QORVSHARE tmpl = *pShare;
        tmpl.szInvalidUsers = const_cast<char *>(rgszOut[0] ? rgszOut[0] : rgszIn[0]);
        tmpl.szWriteList = const_cast<char *>(rgszOut[1] ? rgszOut[1] : rgszIn[1]);
        tmpl.szReadList = const_cast<char *>(rgszOut[2] ? rgszOut[2] : rgszIn[2]);
        *ppNew = QORVShareAlloc(&tmpl);
        ret = *ppNew ? 1 : -1;
    }
    for (char *sz : rgszOut) {
        free(sz);
    }
    return ret;
}

} // namespace

int QORVUserModifySmbConf(PQLIBSZHASH pshRename)
{
    if (!pshRename) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
    if (!pShareDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    std::set<std::string> handled;
    std::vector<ChangedShare> changed;
    PQORVSHARE pShare = nullptr;
    int ret = 0;
    for (;;) {
        if (QORVShareDBCursorGet(pShareDB, &pShare) != 0) {
            if (QLIBCErrGet() != ERR_DB_END) {
                QLIB_LOGERR("QORVShareDBCursorGet() error. qorverr=0x%04X", QLIBCErrGet());
                ret = -1;
            }
            break;
        }
        if (!handled.insert(pShare->szName).second) {
            continue;
        }
        PQORVSHARE pNew = nullptr;
        int r = RewriteLists(pShare, pshRename, &pNew);
        if (r < 0) {
            ret = -1;
            break;
        }
        if (r == 1) {
            changed.push_back({pShare->szName, pNew});
        }
    }
    QORVShareFree(pShare);
    // Stored after the walk, so the cursor never sees its own changes.
    for (ChangedShare &c : changed) {
        if (ret == 0 && QORVShareDBSet(pShareDB, c.name.c_str(), c.pShare) != 0) {
            QLIB_LOGERR("QORVShareDBSet %s failed. qorverr=0x%04X", c.name.c_str(), QLIBCErrGet());
            ret = -1;
        }
        QORVShareFree(c.pShare);
    }
    if (ret == 0 && !handled.empty() && QORVShareDBDump(pShareDB) != 0) {
        QLIB_LOGERR("QORVShareDBDump failed. qorverr=0x%04X", QLIBCErrGet());
        ret = -1;
    }
    int code = QLIBCErrGet();
    QORVShareDBClose(pShareDB);
    if (ret != 0) {
        QLIBCErrSetCode(code);
    }
    return ret;
}
