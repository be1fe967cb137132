// Frees a buffer of the auto-block file reader.
#include <cstdlib>

#include "migrations.h"

void UPDTFree(void *pBuf)
{
    if (pBuf) {
        free(pBuf);
    }
}
