// Fills a group record: one block holding the header, the member pointers
// and the texts, reused in place when it is large enough, so a walk over
// the database can refill one record for every group.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qlib_err.h"
#include "qorv_group.h"

namespace
{

// True when the text lies inside the block (both ends included): refilling
// the block would overwrite it while it is copied.
bool InsideBlock(const char *sz, const QORVGROUP *pGroup)
{
    if (!sz || !pGroup) {
        return false;
    }
    const char *pBegin = reinterpret_cast<const char *>(pGroup);
    return sz >= pBegin && sz <= pBegin + pGroup->cbAlloc;
}

} // namespace

int QORVGroupAlloc2(PQORVGROUP *ppGroup, const char *szName, gid_t gid, const char *const *rgszMember)
{
    if (!ppGroup || !szName || !rgszMember) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (InsideBlock(szName, *ppGroup)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<const char *> members;
    size_t cbText = strlen(szName) + 1;
    for (const char *const *psz = rgszMember; *psz; ++psz) {
        if (InsideBlock(*psz, *ppGroup)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        if (**psz == '\0' || strcmp(*psz, "nobody") == 0) {
            continue;
        }
        members.push_back(*psz);
        cbText += strlen(*psz) + 1;
    }
    size_t cbNeed = sizeof(QORVGROUP) + (members.size() + 1) * sizeof(char *) + cbText;

    // A block too small is replaced by a new one only once that exists, so
    // a failed refill leaves the caller's record as it was.
    PQORVGROUP pGroup = *ppGroup;
    size_t cbAlloc = pGroup ? pGroup->cbAlloc : 0;
    if (!pGroup || cbAlloc < cbNeed) {
        pGroup = static_cast<PQORVGROUP>(calloc(1, cbNeed));
        if (!pGroup) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            QLIB_LOGERR("QLIBCCheckAndRealloc failed. qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        free(*ppGroup);
        *ppGroup = pGroup;
        cbAlloc = cbNeed;
    } else {
        memset(pGroup, 0, cbAlloc);
    }

    char **rgszSlot = reinterpret_cast<char **>(pGroup + 1);
    char *p = reinterpret_cast<char *>(rgszSlot + members.size() + 1);
    size_t cb = strlen(szName) + 1;
    memcpy(p, szName, cb);
    pGroup->szName = p;
    p += cb;
    for (size_t i = 0; i < members.size(); ++i) {
        cb = strlen(members[i]) + 1;
        memcpy(p, members[i], cb);
        rgszSlot[i] = p;
        p += cb;
    }
    rgszSlot[members.size()] = nullptr;
    pGroup->gid = gid;
    pGroup->rgszMember = rgszSlot;
    pGroup->iType = AccountTypeOfName(szName);
    pGroup->cbAlloc = cbAlloc;
    return 0;
}
