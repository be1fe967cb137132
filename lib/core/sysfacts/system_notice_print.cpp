// The one line printed before the updater's usage text.
#include <cstdio>

#include "qorv_sysfacts.h"

void QORVSystemNoticePrint()
{
    puts("Qorv system updater: installs a system patch and migrates the stored configuration.");
}
