// The library loader of the SSD-space look-up: the same as the layer's.
#include "qorv_flashcache.h"

void *SpaceSsdCacheDlSym(void **ppHandle, const char *szPath, const char *szSym)
{
    return VSpaceOpDlSym(ppHandle, szPath, szSym);
}
