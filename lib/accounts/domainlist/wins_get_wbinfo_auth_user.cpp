// The join account the domain tools keep ("DOMAIN\user%password"). The
// password only ever passes through memory: it is neither logged nor put
// on a command line.
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"

namespace
{

// Copies part and its terminator when it fits. A part of cbBuf bytes or more is refused and szBuf
// is left untouched. For cbBuf 8, "ABCDEFG" fits and "ABCDEFGH" does not.
bool CopyPart(const std::string &part, char *szBuf, size_t cbBuf, const char *szWhat)
{
    if (part.size() >= cbBuf) {
        QLIB_LOGERR("get auth user, %s buffer size not enough", szWhat);
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return false;
    }
    memcpy(szBuf, part.c_str(), part.size() + 1);
    return true;
}

} // namespace

// Runs the net tool's getauthuser command, parses what it prints, and fills the three buffers.
// Returns 0, or -1 with the error record set.
int QORVWinGetWbinfoAuthUser(char *szDomain, size_t cbDomain, char *szUser, size_t cbUser, char *szPass, size_t cbPass)
{
    if (!szDomain || !szUser || !szPass || !cbDomain || !cbUser || !cbPass) {
        QLIB_LOGERR("get auth user parameter fail");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    accounts::ToolRun run;
    run.argv = {QORV_NET_TOOL, "getauthuser"};
    run.out = accounts::Sink::Capture;
    // A failed run is fatal only when the tool cannot be started; otherwise any output it captured
    // is still used.
    if (accounts::RunTool(&run) < 0 && !accounts::ToolStartable(run.argv[0])) {
        QLIB_LOGERR("get auth user fail");
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    if (run.captured.empty()) {
        QLIB_LOGERR("verify auth user fail");
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    accounts::AuthUser au = accounts::ParseAuthUser(run.captured);
    // The captured output holds the password, so it is wiped as soon as it is parsed.
    explicit_bzero(run.captured.data(), run.captured.size());
    // The domain is always copied. User and password are copied only when the output held them, so
    // otherwise their buffers keep what they had. Copying stops at the first part that does not
    // fit, which leaves the later buffers untouched.
    bool ok = CopyPart(au.domain, szDomain, cbDomain, "domain") &&
              (!au.hasUser || CopyPart(au.user, szUser, cbUser, "user")) &&
              (!au.hasPassword || CopyPart(au.password, szPass, cbPass, "pass"));
    // Runs whether or not the copies succeeded.
    explicit_bzero(au.password.data(), au.password.size());
    return ok ? 0 : -1;
}
