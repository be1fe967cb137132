// The mail notification password was kept in the clear as "eventpass";
// it moves to "eventpasscrypted" in the stored form and the clear key goes.
// The scrambled bytes are encoded without a terminating NUL, which would
// read back as one more byte of password.
#include <cstring>

#include "migrations.h"
#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateEncryptEventPass()
{
    char szPass[4095] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "eventpass", szPass, sizeof(szPass), 0) <= 0) {
        return 0;
    }
    char szScrambled[4095] = {};
    if (QORVStrCrypt(szPass, szScrambled, sizeof(szScrambled)) != 0) {
        QLIB_LOGERR("QORVStrCrypt failed");
        return -1;
    }
    const char *szStored = szPass[0] ? SzBase64EncodeOneLineBin(szScrambled, static_cast<int>(strlen(szPass))) : "";
    explicit_bzero(szPass, sizeof(szPass));
    explicit_bzero(szScrambled, sizeof(szScrambled));
    if (!szStored) {
        QLIB_LOGERR("SzBase64EncodeOneLine failed");
        return -1;
    }
    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "eventpasscrypted", szStored, QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("QLIBCFileSetKeyValue failed");
        return -1;
    }
    if (QLIBCFileRemoveKey(QLIB_INFO_FILE, "eventpass") < 0) {
        QLIB_LOGERR("QLIBCFileRemoveKey failed");
        return -1;
    }
    return 0;
}
