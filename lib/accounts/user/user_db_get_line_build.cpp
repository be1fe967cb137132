// Loads the lines of one account file into one part of the user database,
// each under its upper-cased user name.
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"

int UserDBGetLineBuild(PQLIBBDB pDb, const char *szFile, const char *szDelim)
{
    if (!pDb || !szFile || !szDelim || !*szDelim) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return accounts::LoadKeyedLines(pDb, szFile, szDelim, QORV_USER_KEY_SIZE, "user");
}
