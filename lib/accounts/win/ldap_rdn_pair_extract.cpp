// Splits one RDN at its first '=' into attribute and value.
#include <string>

#include "qorv_win.h"
#include "qorv_win_int.h"

// Splits at the first '=' only, so a value may hold '=' itself: "cn=a=b" gives attribute "cn" and
// value "a=b". An output whose pointer is null or whose size is 0 is skipped, and each is cut to
// fit.
int QORVLDAPRDNPairExtract(const char *szRDN, char *szAttr, size_t cbAttr, char *szVal, size_t cbVal)
{
    WIN_CHECK_ARG(nullptr != szRDN, 0);
    const char *pEq = strchr(szRDN, '=');
    if (!pEq) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    std::string attr(szRDN, static_cast<size_t>(pEq - szRDN));
    if (szAttr && cbAttr > 0) {
        WinCopyCut(szAttr, cbAttr, attr.c_str());
    }
    if (szVal && cbVal > 0) {
        WinCopyCut(szVal, cbVal, pEq + 1);
    }
    QLIB_LOG(LOG_DEBUG, "Extract Attr: [%s], Val: [%s] from [%s]", attr.c_str(), pEq + 1, szRDN);
    return 0;
}
