// Helpers of the network-backup accounts.
#include "qorv_netbkp_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qlib_utf8.h"
#include "qorv_netbkp.h"

namespace
{

// The bare key appears only in log texts. The pattern, ending in "=", finds and replaces the list
// line. The prefix, one blank longer, starts a line that is added when the configuration has none.
constexpr const char kAuthKey[] = "auth users";
constexpr const char kAuthPattern[] = "auth users =";
constexpr const char kAuthPrefix[] = "auth users = ";

// The first line of the configuration that holds the account list, read
// whole however long it is. 1 found, 0 none, -1 failure.
int ReadAuthLine(std::string *pLine)
{
    FilePtr fp(fopen(QORV_NETBKP_CONF_FILE, "re"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    int ret = 0;
    // getline grows szLine as needed, so a line of any length is read whole. One buffer is reused
    // for every line and freed once at the end.
    while (getline(&szLine, &cbLine, fp.get()) >= 0) {
        if (QLIBCFileLineMatch(szLine, kAuthPattern, 0)) {
            *pLine = szLine;
            // Trailing line feeds and carriage returns are dropped, so the last item of the list
            // ends at its last character.
            while (!pLine->empty() && (pLine->back() == '\n' || pLine->back() == '\r')) {
                pLine->pop_back();
            }
            ret = 1;
            break;
        }
    }
    // getline gives -1 both at end of file and on error, and ferror tells the two apart. Once the
    // line is found the read has succeeded, so the check runs only when nothing matched.
    if (ret == 0 && ferror(fp.get())) {
        QLIB_ERR_SET(ERR_READ);
        ret = -1;
    }
    free(szLine);
    return ret;
}

// Index of the first item equal to name without regard to case, or -1.
long FindNoCase(const std::vector<std::string> &items, const std::string &name)
{
    for (size_t i = 0; i < items.size(); ++i) {
        // The comparison ignores case in UTF-8, so "Alice" finds "alice". Only the first match is
        // reported; later duplicates are left in place.
        if (QLIBCUnicodeUTF8StrCaseCmp(items[i].c_str(), name.c_str()) == 0) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Creates the missing secrets file with its mode and owner already set, so
// the secret is never readable by anyone else, then writes its line.
int CreateSecrets(const std::string &line)
{
    // O_EXCL fails if the file appeared after the caller's lstat, and O_NOFOLLOW refuses a link at
    // the path. The mode given to open passes through the umask, which is why fchmod follows.
    FdGuard fd(
        open(QORV_NETBKP_SECRETS_FILE, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NETBKP_SECRETS_MODE));
    if (fd.fd < 0) {
        QLIB_LOGERR("fopen(%s, \"w\") failed! error_code[%d]=[%m]", QORV_NETBKP_SECRETS_FILE, errno);
        return -1;
    }
    // On failure the new file is unlinked, so a later call creates it again instead of finding it
    // with the wrong owner.
    if (fchown(fd.fd, NETBKP_SECRETS_UID, NETBKP_SECRETS_GID) != 0 || fchmod(fd.fd, NETBKP_SECRETS_MODE) != 0) {
        QLIB_LOGERR("chown/chmod(%s) failed! error_code[%d]=[%m]", QORV_NETBKP_SECRETS_FILE, errno);
        unlink(QORV_NETBKP_SECRETS_FILE);
        return -1;
    }
    std::string text = line + "\n";
    // A short write counts as a failure. fsync runs before the close so the line is on disk, and a
    // failed close also counts as a failed write.
    if (write(fd.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(fd.fd) != 0 ||
        fd.Close() != 0) {
        QLIB_LOGERR("writing %s failed! error_code[%d]=[%m]", QORV_NETBKP_SECRETS_FILE, errno);
        unlink(QORV_NETBKP_SECRETS_FILE);
        return -1;
    }
    return 0;
}

} // namespace

std::string NetBkpAccountName(const char *szName)
{
    if (!szName) {
        return {};
    }
    // Only an exact, case-sensitive "admin" is mapped. A null name gives an empty string.
    return strcmp(szName, "admin") == 0 ? "root" : szName;
}

int NetBkpSecretsOwn()
{
    // Opening without following a link puts owner and mode on the file itself. A missing file, or
    // a link at the path, makes open fail, and that is reported here as ERR_WRITE.
    FdGuard fd(open(QORV_NETBKP_SECRETS_FILE, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0 || fchown(fd.fd, NETBKP_SECRETS_UID, NETBKP_SECRETS_GID) != 0 ||
        fchmod(fd.fd, NETBKP_SECRETS_MODE) != 0) {
        QLIB_LOGERR("chown/chmod(%s) failed! error_code[%d]=[%m]", QORV_NETBKP_SECRETS_FILE, errno);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

int NetBackupSetAuthUser(const std::string &oldName, const std::string &newName, int op)
{
    std::string line;
    int found = ReadAuthLine(&line);
    if (found < 0) {
        QLIB_LOGERR("QLIBCFileGetLine(szStrFile=[%s], szKey=[%s]) failed", QORV_NETBKP_CONF_FILE, kAuthKey);
        return -1;
    }
    if (found == 0) {
        // With no list line, a removal has nothing to do. An add or a rename writes a new line
        // holding just the new name.
        if (op == QORV_NETBKP_ACCOUNT_REMOVE) {
            return 0;
        }
        std::string added = kAuthPrefix + newName;
        if (QLIBCFileAddLine(QORV_NETBKP_CONF_FILE, nullptr, added.c_str(), QLIB_LINE_AFTER) <= 0) {
            QLIB_LOGERR("QLIBCFileAddLine(szStrFile=[%s], szLine=[%s]) failed", QORV_NETBKP_CONF_FILE, added.c_str());
            return -1;
        }
        return 0;
    }

    // The matched line holds "=", so everything after the first one is the list. For example,
    // "auth users = a,b" gives " a,b".
    std::string value = line.substr(line.find('=') + 1);
    if (QLIBCStrTrimSpace(value.data(), nullptr) < 0) {
        QLIB_LOGERR("QLIBCStrTrimSpace(szInputStr=[%s]) failed", value.c_str());
        return -1;
    }
    // The trim edits the C string in place, so the std::string's length is cut back to the new
    // terminator.
    value.resize(strlen(value.c_str()));
    // Empty items are kept: the list is written back as it was found.
    std::vector<std::string> items;
    // An empty value gives no items at all, not one empty item. "a,,b" gives "a", "" and "b".
    // Items keep any blanks around them.
    if (!value.empty()) {
        size_t pos = 0;
        for (;;) {
            size_t comma = value.find(',', pos);
            items.push_back(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            if (comma == std::string::npos) {
                break;
            }
            pos = comma + 1;
        }
    }
    long iOld = op == QORV_NETBKP_ACCOUNT_ADD ? -1 : FindNoCase(items, oldName);
    long iNew = op == QORV_NETBKP_ACCOUNT_REMOVE ? -1 : FindNoCase(items, newName);
    // An add leaves the list unchanged when the name is already there in any case.
    if (op == QORV_NETBKP_ACCOUNT_ADD) {
        if (iNew < 0) {
            items.push_back(newName);
        }
    } else if (op == QORV_NETBKP_ACCOUNT_RENAME) {
        // A rename keeps the account's place in the list. When the old name is missing, the new
        // name is appended.
        if (iOld >= 0) {
            items[static_cast<size_t>(iOld)] = newName;
        } else {
            items.push_back(newName);
        }
    } else if (iOld >= 0) {
        items.erase(items.begin() + iOld);
    } else {
        // Removing a name that is not listed is only logged. The list is still written back
        // unchanged, and the call returns 0.
        QLIB_LOGERR("QLIBCSzListRemove() failed!! szOldName=%s", oldName.c_str());
    }

    // The first item follows a blank and each later one a comma: {"a","b"} gives "auth users =
    // a,b". An empty list gives "auth users =".
    std::string rebuilt = kAuthPattern;
    for (size_t i = 0; i < items.size(); ++i) {
        rebuilt += i == 0 ? " " : ",";
        rebuilt += items[i];
    }
    if (QLIBCFileSetLine(QORV_NETBKP_CONF_FILE, kAuthPattern, rebuilt.c_str(), QLIB_LINE_BEGIN) <= 0) {
        QLIB_LOGERR("QLIBCFileSetLine(szFile=[%s], szKey=[%s]) failed", QORV_NETBKP_CONF_FILE, kAuthKey);
        return -1;
    }
    return 0;
}

int NetBackupSetRsyncdSecrets(const char *szOldName, const char *szNewName, const char *szSecret, int op)
{
    if (op == QORV_NETBKP_ACCOUNT_REMOVE) {
        // A removal is handed off before the name and secret are checked.
        return NetBackupDelSecret(szOldName);
    }
    if (!szNewName || !szSecret) {
        QLIB_LOGERR("bad argument");
        return -1;
    }
    std::string line = std::string(szNewName) + ":" + szSecret;
    struct stat st;
    int ret = 0;
    // lstat counts a link at the path as existing, without following it. Only ENOENT leads to
    // creating the file; any other error aborts.
    if (lstat(QORV_NETBKP_SECRETS_FILE, &st) != 0) {
        if (errno != ENOENT) {
            QLIB_LOGERR("stat(%s) failed! error_code[%d]=[%m]", QORV_NETBKP_SECRETS_FILE, errno);
            return -1;
        }
        ret = CreateSecrets(line);
    } else if (NetBkpSecretsOwn() != 0) {
        // The secret is not written into a file others may still read.
        return -1;
    } else {
        // rsync takes an account's first line: a new secret goes in place of
        // the one stored, never after it, or the old password would keep
        // working and the new one fail.
        std::vector<std::string> keys;
        // For a rename, the old name's line is tried first, so the new line takes its place.
        if (op == QORV_NETBKP_ACCOUNT_RENAME && szOldName) {
            keys.push_back(std::string(szOldName) + ":");
        }
        keys.push_back(std::string(szNewName) + ":");
        int set = 0;
        for (const std::string &key : keys) {
            set = QLIBCFileSetLine(QORV_NETBKP_SECRETS_FILE, key.c_str(), line.c_str(), QLIB_LINE_BEGIN);
            // As this code reads the result, 0 means no line had that key, so the next key is
            // tried. After the last key the line is appended; a negative result is a failure.
            if (set != 0) {
                break;
            }
        }
        if (set < 0) {
            QLIB_LOGERR("can not set %s's password", szNewName);
            ret = -1;
        } else if (set == 0 &&
                   QLIBCFileAddLine(QORV_NETBKP_SECRETS_FILE, nullptr, line.c_str(), QLIB_LINE_AFTER) <= 0) {
            QLIB_LOGERR("can not add %s's password", szNewName);
            ret = -1;
        }
    }
    // Owner and mode are applied again after every write path, including a failed one. A failure
    // here overrides ret.
    if (NetBkpSecretsOwn() != 0) {
        return -1;
    }
    return ret;
}

bool NetBkpNameIsValid(const char *szName)
{
    if (!szName || !*szName) {
        return false;
    }
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szName); *p; ++p) {
        // Bytes of 0x80 and above pass, so UTF-8 names are accepted.
        if (*p == ',' || *p == ':' || *p == ' ' || *p < 0x20 || *p == 0x7F) {
            return false;
        }
    }
    return true;
}

bool NetBkpSecretIsValid(const char *szSecret)
{
    // szSecret must not be null. An empty secret passes.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szSecret); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) {
            return false;
        }
    }
    return true;
}
