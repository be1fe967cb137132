// The kind of an account from its name alone: a backslash makes a domain
// account, else an '@' a directory account, else it is local.
#include <cstring>

#include "qorv_user.h"

int AccountTypeOfName(const char *szName)
{
    if (!szName) {
        return QORV_ACCOUNT_NONE;
    }
    if (strchr(szName, '\\')) {
        return QORV_ACCOUNT_DOMAIN;
    }
    if (strchr(szName, '@')) {
        return QORV_ACCOUNT_DIRECTORY;
    }
    return QORV_ACCOUNT_LOCAL;
}
