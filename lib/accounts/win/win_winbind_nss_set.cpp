// Puts the domain's name service "winbind" on, or takes it off, the
// passwd, shadow and group lines of "/etc/nsswitch.conf" after a domain
// join or leave.
#include <initializer_list>

#include "qorv_win.h"

int WINIWinbindNssSet(int iMode)
{
    for (const char *szDatabase : {"passwd", "shadow", "group"}) {
        if (QORVLDAPNssSet(szDatabase, "winbind", iMode) != 0) {
            return -1;
        }
    }
    return 0;
}
