// The cache layer needs nothing set up before its first use.
#include "qorv_flashcache.h"

int FlashCache_Init(int /*nKind*/)
{
    return 0;
}
