// The units the user and group database tests run on.
#include "fixture_accountdb.h"

#include <unistd.h>

#include <string>

#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"

namespace fixture
{

void LayOutAccountDbUnit(const char *szKind)
{
    Appliance a;
    a.info = {{"codepage", "enu"}};
    LayOut(a);
    // The fake tool prints nothing and exits 0, so each call to it is only recorded.
    FakeTool("/usr/qorv/bin/qorvlogset1");
    const std::string kind = szKind;
    // Removes the SMB configuration and this kind's domain and ldap lists; unlink's result is
    // ignored, so a file that was never there is fine.
    for (const std::string &path : {std::string("/usr/qorv/etc/smb.conf"), "/usr/qorv/etc/private/domain_" + kind,
                                    "/usr/qorv/etc/private/ldap_" + kind}) {
        unlink(path.c_str());
    }
}

void LayOutDefaultAccounts()
{
    Appliance a;
    a.info = {{"codepage", "enu"}};
    LayOut(a);
    LayOutAccounts(DefaultAccountFiles());
    LayOutGroups(DefaultGroupFiles());
}

} // namespace fixture
