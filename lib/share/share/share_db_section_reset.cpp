// Empties the build's accumulator of a section kind: the pairs of a share
// section, the lines of a list section.
#include "qorv_share.h"

void ShareDBSectionReset(PQLIBSZLIST pslSection, PQLIBSZHASH pshSection, int iSecType)
{
    if (iSecType == QORV_SHARE_SECTION_SHARE && pshSection) {
        QLIBCSzHashClear(pshSection);
    } else if (iSecType == QORV_SHARE_SECTION_LIST && pslSection) {
        QLIBCSzListReset(pslSection);
    }
}
