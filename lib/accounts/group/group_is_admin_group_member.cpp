// Whether a user is an administrator, cached decisions allowed.
#include "qorv_group.h"

int QORVGroupIsAdminGroupMember(const char *szUser)
{
    return QORVGroupIsAdminGroupMemberEx(szUser, 0);
}
