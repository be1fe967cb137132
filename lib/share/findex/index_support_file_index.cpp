// The model's "supportfileindex" flag, read once per process.
#include "qorv_findex.h"
#include "qorv_findex_int.h"

int IndexSupportFileIndex()
{
    static int s_cache = -1;
    return findex::SupportFlag(s_cache, "supportfileindex");
}
