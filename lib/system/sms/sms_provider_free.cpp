// Releases a provider record and its texts.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "qorv_sms.h"

void QORVSmsProviderFree(QORVSMSPROVIDER *pProvider)
{
    if (!pProvider) {
        return;
    }
    for (char *sz : {pProvider->szName, pProvider->szSepChar, pProvider->szUrl, pProvider->szTemplate}) {
        free(sz);
    }
    free(pProvider);
}
