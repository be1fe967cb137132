// Releases the SMS settings record and its texts; the password's bytes are
// cleared first.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "qorv_sms.h"

void QORVSmsConfFree(QORVSMSCONF *pConf)
{
    if (!pConf) {
        return;
    }
    if (pConf->szPassword) {
        explicit_bzero(pConf->szPassword, strlen(pConf->szPassword));
    }
    for (char *sz : {pConf->szServer, pConf->szUser, pConf->szPassword, pConf->szPhone1Code, pConf->szPhone1Num,
                     pConf->szPhone2Code, pConf->szPhone2Num}) {
        free(sz);
    }
    free(pConf);
}
