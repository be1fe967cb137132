// Media indexing runs when any of the media packages is supported.
#include "qorv_findex.h"

int IndexMediaIndexSupported()
{
    static int s_cache = -1;
    if (s_cache < 0) {
        s_cache =
            (IndexSupportPhotoPersonal() || IndexSupportVideo() || IndexSupportMediaService() || IndexSupportPhoto())
                ? 1
                : 0;
    }
    return s_cache;
}
