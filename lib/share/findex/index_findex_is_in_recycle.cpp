// Whether a path lies in its share's recycle bin (the bin itself included).
#include "qorv_findex.h"
#include "qorv_findex_int.h"

int IndexFindexIsInRecycle(const char *szPath)
{
    if (!szPath) {
        return 0;
    }
    findex::ShareOf share(szPath);
    if (!share.p) {
        return 0;
    }
    std::string rest = findex::RelativeToShare(szPath, share.p->szPath);
    return rest.compare(0, 8, "#recycle") == 0 && (rest.size() == 8 || rest[8] == '/') ? 1 : 0;
}
