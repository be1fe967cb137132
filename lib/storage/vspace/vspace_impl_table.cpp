// The layer table: the layers a space can carry, in stack order from the
// bottom. The order decides where a layer goes in a line of the layer file
// and which layer is the top one; the ids are bits of a layer mask.
#include "qorv_flashcache.h"
#include "qorv_ha.h"
#include "qorv_snaporigin.h"
#include "qorv_vspace.h"

const VSPACE_IMPL gVSpaceImplTable[] = {
    {VSPACE_ID_FCACHE, "FCACHE", FlashCache_Create, FlashCache_Delete, FlashCache_Load, FlashCache_UnLoad,
     FlashCache_Change, nullptr, FlashCache_Status, FlashCache_Init, FlashCache_Match, FlashCache_Support,
     FlashCache_ConfSearch, FlashCache_ConfGet, FlashCache_ConfFree},
    {VSPACE_ID_HA, "HA", HA_Create, HA_Delete, HA_Load, HA_UnLoad, nullptr, nullptr, HA_Status, HA_Init, HA_Match,
     HA_Support, HA_ConfSearch, HA_ConfGet, HA_ConfFree},
    {VSPACE_ID_SNAPSHOT_ORG, "SNAPSHOT_ORG", SnapshotOrigin_Create, SnapshotOrigin_Delete, SnapshotOrigin_Load,
     SnapshotOrigin_UnLoad, nullptr, SnapshotOrigin_Resize, SnapshotOrigin_Status, SnapshotOrigin_Init,
     SnapshotOrigin_Match, SnapshotOrigin_Support, SnapshotOrigin_ConfSearch, SnapshotOrigin_ConfGet,
     SnapshotOrigin_ConfFree},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr},
};
