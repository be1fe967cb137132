// Whether the model can be a member of a Windows domain ("supportdomain"
// of the model's capabilities).
#include "migrations.h"
#include "qlib_lock.h"

int UPDTIsSupportDomain()
{
    return QLIBCConfIsYes("supportdomain") ? 1 : 0;
}
