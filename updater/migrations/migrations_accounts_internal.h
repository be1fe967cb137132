// What the account-file migrations share: name tests on the stored lines
// of the account files, and the refresh of the account databases after a
// migration edited those files directly.
#pragma once

#include <string>
#include <string_view>

#define SZF_QORVUSER_CONF "/etc/qorvuser.conf"
#define SZF_QORVAPPPRIVILEGE "/etc/qorvappprivilege.conf"
#define SZF_SMBPASSWD "/usr/qorv/etc/private/smbpasswd"
#define SZF_GROUP "/etc/group"
#define SZF_GROUP_DESC "/etc/group_desc"
#define SZF_PASSWD "/etc/passwd"
#define SZF_SHADOW "/etc/shadow"

// The first field of a colon-separated account line (the whole line when
// it has no ':'), without its line feed.
std::string_view MIGRAccountLineName(std::string_view line);

// 1 when a line of the file, not a comment, has exactly this name in its
// first field; 0 when none has (or the file does not exist); -1 when the
// file cannot be read.
int MIGRAccountFileHasName(const char *szFile, std::string_view name);

// True for "admin" and "guest" in any case: accounts without privilege
// lists of their own.
bool MIGRIsAdminOrGuest(std::string_view name);

// The account databases are caches of the files, kept current by the
// files' modification times in whole seconds: a file edited in the same
// second as the cache was built looks unchanged, and the next change made
// through the database would write the file back without the edit. A
// migration that edited the files rebuilds the databases that exist.
enum : int {
    MIGR_ACCOUNT_DB_USERS = 0x1,
    MIGR_ACCOUNT_DB_GROUPS = 0x2,
};
void MIGRAccountDbRefresh(int fDbs);
