// The name the SSD-cache layer removes a cache's space by.
#include "qorv_space.h"

int QORVSpaceRemove(const char *szSpacePath)
{
    return QORVSpaceDelete(szSpacePath);
}
