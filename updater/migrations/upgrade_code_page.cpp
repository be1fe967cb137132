// Brings the code pages of the file services and the media service to
// language codes and drops the Apple code page, which nothing reads now.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpgradeCodePage()
{
    UpgradeCodePageByKey("codepage");
    UpgradeCodePageByKey("codepage_mediaservice");
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "codepage_apple");
    QLIB_LOGERR("%s", "UpgradeCodePage");
    return 0;
}
