// Reads every support flag; the file-index one decides the queue requests.
#include "qorv_findex.h"

int IndexSupportLoad()
{
    IndexSupportPhoto();
    IndexSupportMediaService();
    IndexSupportVideo();
    IndexSupportPhotoPersonal();
    return IndexSupportFileIndex();
}
