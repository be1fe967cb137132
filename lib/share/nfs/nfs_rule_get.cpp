// Reads the NFS rule of one path from an exports file: every client entry
// of the path, in file order. The first of two clients that both match a
// host decides its access, so the order is part of the rule.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_nfs.h"
#include "qorv_nfs_int.h"

int QORVNFSRuleGet(const char *szExportsFile, const char *szPath, PQORVNFSRULE *ppRule)
{
    // The path must be under "/volume" and fit szPath together with its terminator.
    if (!szExportsFile || !*szExportsFile || !NFSIsVolumePath(szPath) || !ppRule ||
        strlen(szPath) >= sizeof(QORVNFSRULE::szPath)) {
        QLIB_LOGERR("Bad paramters: szTargetPath=%s", szPath ? szPath : "NULL");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    nfs::Library lib;
    // The library is resolved before anything is allocated, so a load failure leaves nothing to
    // free.
    if (!lib.Load()) {
        return -1;
    }
    auto *pRule = static_cast<PQORVNFSRULE>(calloc(1, sizeof(QORVNFSRULE)));
    if (!pRule) {
        QLIB_LOGERR("Failed to allocate memory for: errno=%s", strerror(errno));
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(pRule->szPath, szPath, strlen(szPath) + 1);
    lib.pfnSet(szExportsFile, "r");
    // ppTail points at the link still to be filled, so each client is appended in file order
    // without walking the list.
    PQORVNFSCLIENT *ppTail = &pRule->pClient;
    int ret = 0;
    while (EXPORTENT *pEntry = lib.pfnGet(0, 1)) {
        // The match is exact and case-sensitive, unlike QORVNFSRuleSet, which drops the path's
        // entries in any case.
        if (strcmp(pEntry->e_path, szPath) != 0) {
            continue;
        }
        if (!pEntry->e_hostname || strlen(pEntry->e_hostname) >= sizeof(QORVNFSCLIENT::szHost)) {
            QLIB_LOGERR("client of %s too long for a rule", szPath);
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            ret = -1;
            break;
        }
        auto *pClient = static_cast<PQORVNFSCLIENT>(calloc(1, sizeof(QORVNFSCLIENT)));
        if (!pClient) {
            QLIB_LOGERR("Failed to allocate memory for: errno=%s", strerror(errno));
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            ret = -1;
            break;
        }
        memcpy(pClient->szHost, pEntry->e_hostname, strlen(pEntry->e_hostname) + 1);
        pClient->iPrivilege = (pEntry->e_flags & NFSEXP_READONLY) ? 0 : 1;
        if (!(pEntry->e_flags & NFSEXP_ROOTSQUASH)) {
            pClient->iSquash = QORV_NFS_SQUASH_NONE;
        } else {
            // With root squash, anonuid 1024 reads as admin and any other id as guest.
            // QORVNFSRuleSet writes 1024 for admin and 1025 for guest.
            pClient->iSquash = pEntry->e_anonuid == 1024 ? QORV_NFS_SQUASH_ADMIN : QORV_NFS_SQUASH_GUEST;
        }
        pClient->blSync = (pEntry->e_flags & NFSEXP_ASYNC) ? 0 : 1;
        *ppTail = pClient;
        ppTail = &pClient->pNext;
    }
    // The end call runs after every exit from the loop, including a failure break.
    lib.pfnEnd();
    // A path without clients returns 0 and leaves *ppRule untouched. A failure also frees the
    // clients already read.
    if (ret != 0 || !pRule->pClient) {
        QORVNFSRuleFree(pRule);
        return ret;
    }
    *ppRule = pRule;
    return 1;
}
