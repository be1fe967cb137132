// Verifies a folder of boot images against its manifest, as the updater
// does with the boot partition after installing new images.
#include "checksum.h"

int QORVChecksumVerify(const char *szFolder)
{
    if (!szFolder || szFolder[0] == '\0') {
        return CHECKSUM_ERR_NO_FOLDER;
    }
    return QORVChecksumDirVerify(szFolder, 0);
}
