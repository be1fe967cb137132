// The layer table: the layers a space can carry, in stack order from the
// bottom. The order decides where a layer goes in a line of the layer file
// and which layer is the top one; the ids are bits of a layer mask.
#include "qorv_vspace.h"

const VSPACE_IMPL gVSpaceImplTable[] = {
    {VSPACE_ID_FCACHE, "FCACHE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    {VSPACE_ID_HA, "HA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
    {VSPACE_ID_SNAPSHOT_ORG, "SNAPSHOT_ORG", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr},
};
