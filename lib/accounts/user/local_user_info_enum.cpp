// The local users with their uid and gid, as a list of nodes in database
// key order, hidden accounts left out.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

// Sets *ppList to the listed users and returns their count, 0 with a null list when there are
// none. On any failure it returns -1 and leaves *ppList null.
int QORVLocalUserInfoEnum(PQORVLOCALUSERINFO *ppList)
{
    if (!ppList) {
        QLIB_LOG_INVALID_ARG("((void *)0) != ppList", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *ppList = nullptr;
    PQORVLOCALUSERINFO pHead = nullptr;
    // ppTail always points at the null link at the end of the list, so each node is appended
    // without a walk and the list keeps the order of the database walk.
    PQORVLOCALUSERINFO *ppTail = &pHead;
    UserDbRead read;
    // When the lock or the open failed, Finish releases whatever was taken and returns -1 with the
    // constructor's error.
    if (!read.Db()) {
        return read.Finish(-1);
    }
    int n = UserDbForEachListed(read.Db(), QORV_ACCOUNT_LOCAL, true,
                                [&](const std::string &name, int32_t uid, int32_t gid) {
                                    // calloc zeroes pNext, so the newest node always ends the
                                    // list.
                                    auto *pNode = static_cast<PQORVLOCALUSERINFO>(calloc(1, sizeof(QORVLOCALUSERINFO)));
                                    char *szName = pNode ? strdup(name.c_str()) : nullptr;
                                    // One check covers both a failed calloc and a failed strdup.
                                    // Returning false makes the walk return -1.
                                    if (!szName) {
                                        free(pNode);
                                        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
                                        return false;
                                    }
                                    pNode->uid = uid;
                                    pNode->gid = gid;
                                    pNode->szName = szName;
                                    *ppTail = pNode;
                                    ppTail = &pNode->pNext;
                                    return true;
                                });
    // Finish runs before the result is used, so a failed unlock turns even a good count into -1.
    n = read.Finish(n);
    if (n < 0) {
        // Nodes linked before a failure are freed here.
        QORVLocalUserInfoFree(&pHead);
        return -1;
    }
    *ppList = pHead;
    return n;
}
