// The entry of a snapshot-origin action this system does not take.
#include "qorv_snaporigin.h"

int QORVSpaceSnapshotOriginNoop()
{
    return -1;
}
