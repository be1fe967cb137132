// Application privileges: each local user's sorted list of application ids
// ("QORV.FTP", "QORV.WebDav", ...), kept in the privilege part of the user
// database and, after every change, in "/etc/qorvappprivilege.conf". A user
// without a list has the default list; "admin" and "guest" have none.
#pragma once

#include <cstdio>

#include "qlib_szlist.h"

#define QORV_PRIV_FTP "QORV.FTP"
#define QORV_PRIV_RSYNC "QORV.Rsync"
#define QORV_PRIV_WEBDAV "QORV.WebDav"
#define QORV_PRIV_BINDER "QORV.QVK.App.BinderWharf3.Instance"
#define QORV_PRIV_MELODY "QORV.QVK.MelodyWharf.Application"
#define QORV_PRIV_HARVEST "QORV.QVK.HarvestWharf.Application"
#define QORV_PRIV_WARDEN "QORV.QVK.WardenWharf"

// The user's list (a new list the caller frees), the default list for a
// user without a stored one; null for "admin" and "guest" (no code) and on
// failure, also when the stored list cannot be read.
PQLIBSZLIST QLIBUserPrivilegeGet(const char *szName);
// Sets the list of each name (a null list removes it), then dumps the user
// database. 0, or -1 when the lock, the database or the dump fails; a
// failed item is logged and leaves that user as it was.
int QLIBUserPrivilegeSet(const char *const *apszNames, PQLIBSZLIST const *apLists, int nItems);
int QLIBUserPrivilegeSetOne(const char *szName, PQLIBSZLIST pList);
// The ids of the old privilege bits (0x1, 0x4, 0x8, 0x10, 0x20), in that
// order; a new list, or null.
PQLIBSZLIST QLIBUserPrivilegeFlagsToList(int iFlags);
// Writes the line "name:id:id...\n" of the privilege file, each id
// colon-encoded. 0, or -1 (0x0D00; a write or encoding failure).
int QLIBUserPrivilegeDumpFp(FILE *fp, const char *szName, PQLIBSZLIST pList);
// The default list, sorted; a new list, or null.
PQLIBSZLIST UserPrivilegeDefaultList();
