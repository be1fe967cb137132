// The LM and NT fields of a user's Samba password line, as stored: 32
// hexadecimal digits each (or Samba's forms for no hash).
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

// Both buffers must be exactly QORV_USER_HASH_HEX_SIZE bytes; any other size fails with
// ERR_BAD_PARAMETER.
int QORVUserSmbHashGet(const char *szName, char *szLM, size_t cbLM, char *szNT, size_t cbNT)
{
    if (!szName || !szLM || !szNT || cbLM != QORV_USER_HASH_HEX_SIZE || cbNT != QORV_USER_HASH_HEX_SIZE) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key;
    // The Samba database is looked up by the upper-cased name, so the lookup ignores case.
    if (!accounts::UpperName(szName, QORV_USER_KEY_SIZE, &key)) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s", szName);
        return -1;
    }
    UserDbRead read;
    if (!read.Db()) {
        return read.Finish(-1);
    }
    std::string line;
    if (accounts::GetText(read.Db()->pPWDSMB, key, &line) != 0) {
        // A missing key becomes ERR_NO_SUCH_USER; any other lookup error keeps its own code.
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_USER);
        }
        return read.Finish(-1);
    }
    // The line must split into exactly seven fields, of which the third holds LM and the fourth
    // holds NT.
    std::vector<std::string> fields = UserSplitLine(line.c_str());
    if (fields.size() != 7) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return read.Finish(-1);
    }
    if (!UserCopyOut(fields[2].c_str(), szLM, cbLM) || !UserCopyOut(fields[3].c_str(), szNT, cbNT)) {
        return read.Finish(-1);
    }
    return read.Finish(0);
}
