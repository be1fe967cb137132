// Frees a group record: it is one block.
#include <cstdlib>

#include "qorv_group.h"

void QORVGroupFree(PQORVGROUP pGroup)
{
    free(pGroup);
}
