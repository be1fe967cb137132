// Brings the group database's domain groups up to date with the domain.
#include "qorv_domainlist.h"
#include "qorv_domainlist_int.h"

int QORVGroupDBDomainRebuild(int fForce)
{
    return DomainDbRefresh(1, fForce);
}
