// The user name an event record carries: "USERNAME" of the environment
// (set by the web interface for the signed-in user), else the name of the
// process's effective user; "root" is shown as "SYSTEM".
//
// The effective user's name is looked up once per user id and kept for the
// life of the process, so a busy logger does not open the user database for
// every event.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "../qorv_system_int.h"
#include "qlib_err.h"
#include "qorv_log_int.h"
#include "qorv_user.h"

namespace
{

char gszUserName[256];
uid_t gUidLooked = static_cast<uid_t>(-1);
bool gblLooked = false;
char gszLookedName[256];

void Store(char *szBuf, std::string_view name)
{
    size_t cb = SystemIUtf8Fit(name, 255);
    memcpy(szBuf, name.data(), cb);
    szBuf[cb] = '\0';
}

} // namespace

const char *LogIUserNameGet()
{
    const char *szEnv = getenv("USERNAME");
    if (szEnv) {
        Store(gszUserName, szEnv);
    } else {
        uid_t uid = geteuid();
        if (!gblLooked || gUidLooked != uid) {
            gszLookedName[0] = '\0';
            PQORVUSER pUser = nullptr;
            int err = QLIBCErrGet();
            const char *szErrFile = QLIBCErrGetFile();
            int errLine = QLIBCErrGetLine();
            if (QORVUserGetByUID(uid, &pUser) == 0 && pUser && pUser->szName) {
                Store(gszLookedName, pUser->szName);
            }
            QORVUserFree(pUser);
            // An unknown user is no failure of the event being logged.
            QLIBCErrSet(err, szErrFile, errLine);
            gUidLooked = uid;
            gblLooked = true;
        }
        Store(gszUserName, gszLookedName);
    }
    if (strcmp(gszUserName, "root") == 0) {
        Store(gszUserName, "SYSTEM");
    }
    return gszUserName;
}
