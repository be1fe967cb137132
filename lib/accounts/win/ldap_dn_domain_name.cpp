// Domain names from distinguished names: the values of the "dc" RDNs, in
// order, joined by dots and lower-cased ("dc=Example,dc=COM" is
// "example.com"). RDNs are taken as they stand: a blank after a comma
// makes the next RDN's attribute " dc", no domain component.
#include <strings.h>

#include <string>

#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

namespace
{

void LowerAscii(char *sz)
{
    for (; *sz; ++sz) {
        if (*sz >= 'A' && *sz <= 'Z') {
            *sz = static_cast<char>(*sz - 'A' + 'a');
        }
    }
}

// The values of the domain components of a DN, in order; -1 on failure
// (0x4000 for a DN without RDNs or an RDN without '=').
int DomainComponents(const char *szDN, std::string *pJoined, bool blFirstOnly)
{
    SzListPtr list(QLIBCSzListAlloc(512));
    if (!list) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The extract may move the list while it grows it.
    PQLIBSZLIST pslRdn = list.release();
    int nRdn = QORVLDAPRDNListExtract(szDN, &pslRdn);
    list.reset(pslRdn);
    if (nRdn < 0) {
        return -1;
    }
    if (nRdn == 0) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    int nDc = 0;
    for (int i = 0; i < static_cast<int>(list->nItem); ++i) {
        char szAttr[1024];
        char szVal[1024];
        if (QORVLDAPRDNPairExtract(QLIBCSzListGet(list.get(), i), szAttr, sizeof(szAttr), szVal, sizeof(szVal)) != 0) {
            return -1;
        }
        if (strcasecmp(szAttr, "dc") != 0) {
            continue;
        }
        if (nDc++ > 0) {
            *pJoined += '.';
        }
        *pJoined += szVal;
        if (blFirstOnly) {
            break;
        }
    }
    if (nDc == 0) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    return 0;
}

int CopyLowered(const std::string &text, char *szOut, size_t cbOut)
{
    if (text.size() >= cbOut) {
        QLIB_ERR_SET(ERR_WIN_BUFFER);
        return -1;
    }
    memcpy(szOut, text.c_str(), text.size() + 1);
    LowerAscii(szOut);
    return 0;
}

} // namespace

int QORVLDAPDNDomainName(const char *szDN, char *szDomainName, size_t cbDomainName)
{
    WIN_CHECK_ARG(nullptr != szDN, 0);
    WIN_CHECK_ARG(nullptr != szDomainName, 0);
    WIN_CHECK_ARG(0 < cbDomainName, cbDomainName);
    std::string joined;
    if (DomainComponents(szDN, &joined, false) != 0) {
        return -1;
    }
    return CopyLowered(joined, szDomainName, cbDomainName);
}

int QORVLDAPDNDomainComponentGet(const char *szDN, char *szDomainComponent, size_t cbDomainComponent)
{
    WIN_CHECK_ARG(nullptr != szDN, 0);
    WIN_CHECK_ARG(nullptr != szDomainComponent, 0);
    WIN_CHECK_ARG(0 < cbDomainComponent, cbDomainComponent);
    std::string first;
    if (DomainComponents(szDN, &first, true) != 0 || CopyLowered(first, szDomainComponent, cbDomainComponent) != 0) {
        return -1;
    }
    QLIB_LOG(LOG_DEBUG, "Extract Attr: [%s], Val: [%s] from [%s]", "dc", szDomainComponent, szDN);
    return 0;
}
