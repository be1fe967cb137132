// Whether the unit is a member of a Windows domain, as the share
// configuration's security mode says; a configuration that cannot be read
// counts as no member.
#include "migrations.h"
#include "qlib_err.h"
#include "qorv_win.h"

int UPDTIsDomainEnabled()
{
    char szDomain[256] = "";
    int blMember = 0;
    if (WINIQuery1(szDomain, sizeof(szDomain), &blMember, nullptr) != 0) {
        QLIB_LOGERR("Failed to WINIQuery1.[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return 0;
    }
    return blMember ? 1 : 0;
}
