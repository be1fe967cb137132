// The layer table: the layers a space can carry, in stack order from the
// bottom. The order decides where a layer goes in a line of the layer file
// and which layer is the top one; the ids are bits of a layer mask.
#include "qorv_flashcache.h"
#include "qorv_vspace.h"

const VSPACE_IMPL gVSpaceImplTable[] = {
    {VSPACE_ID_FCACHE, "FCACHE", FlashCache_Create, FlashCache_Delete, FlashCache_Load, FlashCache_UnLoad,
     FlashCache_Change, nullptr, FlashCache_Status, FlashCache_Init, FlashCache_Match, FlashCache_Support,
     FlashCache_ConfSearch, FlashCache_ConfGet, FlashCache_ConfFree},
    {VSPACE_ID_HA, "HA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
    {VSPACE_ID_SNAPSHOT_ORG, "SNAPSHOT_ORG", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr},
};
