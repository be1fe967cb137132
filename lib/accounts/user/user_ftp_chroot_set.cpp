// The FTP chroot list of a user set: renamed users keep their place in it.
// New users are not added.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_ftp.h"
#include "qorv_user.h"

namespace
{

// Frees the three lists however the function ends.
struct Lists {
    PQLIBSZLIST pslChroot = QLIBCSzListAlloc(1024);
    PQLIBSZLIST pslRemove = QLIBCSzListAlloc(1024);
    PQLIBSZLIST pslAdd = QLIBCSzListAlloc(1024);
    // The lists are freed on every return, including when one of the three could not be allocated.
    ~Lists()
    {
        QLIBCSzListFree(pslChroot);
        QLIBCSzListFree(pslRemove);
        QLIBCSzListFree(pslAdd);
    }
};

} // namespace

// rgChanged, rgszOldName and rgpUser are parallel arrays of nItems entries; when nItems is zero or
// less, nothing moves and 0 is returned.
int UserFtpChrootSet(const char *rgChanged, const char *const *rgszOldName, PQORVUSER const *rgpUser, int nItems)
{
    if (!rgChanged || !rgszOldName || !rgpUser) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    Lists lists;
    if (!lists.pslChroot || !lists.pslRemove || !lists.pslAdd) {
        QLIB_LOGERR("Failed to malloc list.");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (QORVFTPEnumChrootUser(&lists.pslChroot) < 0) {
        QLIB_LOGERR("QORVFTPEnumChrootUser failed!! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    for (int i = 0; i < nItems; ++i) {
        const char *szOld = rgszOldName[i];
        const QORVUSER *pUser = rgpUser[i];
        // Skips an entry that was not changed, lacks its data, kept exactly the same name, or
        // whose old name is not in the chroot list (looked up without case); a rename of "Bob" to
        // "bob" still moves.
        if (!rgChanged[i] || !szOld || !pUser || !pUser->szName || strcmp(szOld, pUser->szName) == 0 ||
            QLIBCSzListCaseFind(lists.pslChroot, szOld) < 0) {
            continue;
        }
        // Both names are pushed together, so entry i of the remove list matches entry i of the add
        // list.
        if (QLIBCSzListPush(&lists.pslRemove, szOld) < 0 || QLIBCSzListPush(&lists.pslAdd, pUser->szName) < 0) {
            QLIB_LOGERR("QLIBCSzListPush failed!! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
    }
    // When no renamed user was in the list, the FTP settings are left untouched.
    if (lists.pslRemove->nItem == 0 || lists.pslAdd->nItem == 0) {
        return 0;
    }
    // The removals come first; if the add then fails, the old names are already gone and are not
    // put back.
    if (QORVFTPDeleteChrootUser(lists.pslRemove) != 0) {
        QLIB_LOGERR("QORVFTPDeleteChrootUser failed!! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    if (QORVFTPAddChrootUser(lists.pslAdd) != 0) {
        QLIB_LOGERR("QORVFTPAddChrootUser failed!! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
