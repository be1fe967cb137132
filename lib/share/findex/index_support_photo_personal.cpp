// The model's "supportphotopersonal" flag, read once per process.
#include "qorv_findex.h"
#include "qorv_findex_int.h"

int IndexSupportPhotoPersonal()
{
    static int s_cache = -1;
    return findex::SupportFlag(s_cache, "supportphotopersonal");
}
