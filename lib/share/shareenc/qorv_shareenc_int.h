// Helpers of the share encryption actions: the salt setting, md5-crypt,
// the wrapping tools, key files and their backups.
#pragma once

#include <string>

#include "qorv_shareenc.h"

namespace shareenc
{

// The configured key-wrapping salt ("$1$" and 8 characters). With fCreate a
// missing setting is made with a new random salt (a system that has no key
// files yet). 0, or -1 (0x0700 missing, 0x4000 refused, 0x0900, 0x8000).
int SaltGet(std::string &salt, bool fCreate);
// The md5-crypt of szText under the salt. 0 or -1 (0x8000).
int Md5Crypt(const char *szText, const std::string &salt, std::string &out);
// A share name that can stand in the key folder's and "/tmp"'s file names:
// not empty, inside its field, no '/', not "." or "..".
bool NameValid(const char *szName, size_t cbField);
// Fills szKeyPath with "<key folder>/<name>" when empty. 0 or -1.
int KeyPathFill(PQORVSHAREENCACTION pAction);

// The wrapping tools. Wrap writes szKeyPath from the text and the wrapping
// pass phrase; unwrap gives the text back (0xA800 when the tool's output
// has no second line: a wrong wrapping pass phrase or a broken file);
// rewrap changes the wrapping pass phrase. 0, or -1 (0x2A00 the tool could
// not run or failed).
int Wrap(const char *szKeyPath, const std::string &text, const std::string &wrapPass);
int Unwrap(const char *szKeyPath, const std::string &wrapPass, std::string &text);
int Rewrap(const char *szKeyPath, const std::string &oldPass, const std::string &newPass);

// Size of a file, -1 when it cannot be stat()ed.
long long FileSize(const char *szPath);
// Whether a wrapped file of that size can hold a plain pass phrase (mode 2)
// or an md5-crypt hash (mode 3).
bool PlainSize(long long size);
bool HashedSize(long long size);
// "/bin/cp" "-f". 0 or -1.
int CopyFile(const char *szFrom, const char *szTo);
// A new backup of the key file: "<key folder>/<name>@<now>". 0 or -1.
int BackupNew(const char *szName, const char *szKeyPath);
// Makes sure a folder exists ("/bin/rm" "-f" of whatever else stands
// there, mkdir() with mode 0700). 0 when it was there, 1 when it was made
// here (a caller may then give it its mode), or -1 (logged with szFailLog).
int FolderEnsure(const char *szPath, const char *szFailLog);
// True when the folder is missing or holds nothing.
bool FolderEmpty(const char *szPath);

// Uses pAction->pShare, or fetches the share of szName (*pfFetched then
// true: the caller stores and frees it). 0 or -1 (logged).
int ShareUse(PQORVSHAREENCACTION pAction, PQORVSHARE *ppShare, bool *pfFetched);
// Stores a fetched record through the registered store. 0 or -1.
int ShareStore(PQORVSHARE pShare);

// Actions without a public name of their own.
int Mount(PQORVSHAREENCACTION pAction);
int KeyExport(PQORVSHAREENCACTION pAction);
int KeyRename(PQORVSHAREENCACTION pAction);
int Remove(PQORVSHAREENCACTION pAction);

} // namespace shareenc
