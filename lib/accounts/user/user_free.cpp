// Releases a user record; none is allowed.
#include <cstdlib>

#include "qorv_user.h"

void QORVUserFree(PQORVUSER pUser)
{
    free(pUser);
}
