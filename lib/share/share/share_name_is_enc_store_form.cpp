// The name form of an encrypted share's store: "@" first and last.
#include <cstring>

#include "qorv_share.h"

int ShareNameIsEncStoreForm(const char *szName)
{
    if (!szName || szName[0] != '@') {
        return 0;
    }
    const char *pLast = strrchr(szName, '@');
    return pLast[1] == '\0' ? 1 : 0;
}
