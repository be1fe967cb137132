// Brings the user database's domain users up to date with the domain.
#include "qorv_domainlist.h"
#include "qorv_domainlist_int.h"

int QORVUserDBDomainRebuild(int fForce)
{
    return DomainDbRefresh(0, fForce);
}
