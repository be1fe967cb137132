// The spaces of some types, by a mask of space types.
#include "qorv_space.h"

int QORVSpaceInfoEnumByType(unsigned uTypeMask, SPACE_INFO **ppList)
{
    SPACE_FILTER filter{};
    filter.pnTypeMask = &uTypeMask;
    return QORVSpaceInfoEnum(&filter, ppList);
}
