// A quick test for names that cannot be hidden working folders.
#include "qorv_ea.h"

int QORVEAIsHiddenName(const char *szName)
{
    if (!szName) {
        return -1;
    }
    if (szName[0] != '.' && szName[0] != '@') {
        return 0;
    }
    return QORVEAIsHiddenDir(szName);
}
