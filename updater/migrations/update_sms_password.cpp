// Re-encodes the stored password of the SMS provider in the current form,
// in a file made private (0600) first.
#include <string>

#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"

int UpdateSMSPassword()
{
    const char *szFile = "/usr/qorv/etc/qorvsms.conf";
    char szStored[4095] = {};
    if (QLIBCFileGetSectionValue(szFile, "qorvsms", "passwd", szStored, sizeof(szStored)) < 0) {
        return 0;
    }
    std::string strNew;
    if (MIGRReencodeStoredSecret(szStored, strNew) != 0) {
        return -1;
    }
    if (strNew == szStored) {
        return 0;
    }
    if (MIGRSecretFileMakePrivate(szFile) != 0) {
        return -1;
    }
    if (QLIBCFileSetSectionValue(szFile, "qorvsms", "passwd", strNew.c_str(), QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("QLIBCFileSetKeyValue failed");
        return -1;
    }
    return 0;
}
