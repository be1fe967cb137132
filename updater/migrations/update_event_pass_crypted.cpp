// Re-encodes the stored mail notification password in the current form.
#include <string>

#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateEventPassCrypted()
{
    char szStored[4096] = {};
    // A read result of zero or less means there is no stored password to convert, so the step
    // counts as done.
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "eventpasscrypted", szStored, sizeof(szStored), 0) <= 0) {
        return 0;
    }
    std::string strNew;
    if (MIGRReencodeStoredSecret(szStored, strNew) != 0) {
        return -1;
    }
    // A secret already in the current form is not written back, leaving the settings file
    // untouched.
    if (strNew == szStored) {
        return 0;
    }
    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "eventpasscrypted", strNew.c_str(), QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("QLIBCFileSetKeyValue failed");
        return -1;
    }
    return 0;
}
