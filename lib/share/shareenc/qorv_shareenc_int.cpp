// Helpers of the share encryption actions.
#include "qorv_shareenc_int.h"

#include <crypt.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qorv_shareset.h"

namespace
{

// Store callback set by ShareEncryptionStoreRegister. While it is null, ShareStore falls back to
// QORVShareSet.
PFN_SHAREENC_STORE g_pfnStore = nullptr;

const char kSaltKey[] = "wrap_salt=";
// There are exactly 64 characters here, so one random byte taken modulo 64 picks each of them
// evenly.
const char kSaltChars[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool SaltValid(const std::string &salt)
{
    // Eleven characters: the "$1$" prefix followed by 8 salt characters.
    if (salt.size() != 11 || salt.compare(0, 3, "$1$") != 0) {
        return false;
    }
    for (size_t i = 3; i < salt.size(); i++) {
        // strchr also matches the terminator of kSaltChars, so a NUL byte inside the string would
        // pass without the second test.
        if (!strchr(kSaltChars, salt[i]) || salt[i] == '\0') {
            return false;
        }
    }
    return true;
}

// Makes and persists a fresh salt. The caller's salt is already overwritten even when persisting
// it then fails.
int SaltCreate(std::string &salt)
{
    unsigned char rgRandom[8];
    if (getrandom(rgRandom, sizeof(rgRandom), 0) != static_cast<ssize_t>(sizeof(rgRandom))) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    salt = "$1$";
    for (unsigned char b : rgRandom) {
        salt += kSaltChars[b % 64];
    }
    // The setting is written to a private temporary file beside the target. It is renamed over the
    // target only after its mode, contents and fsync all succeed, so readers never see a partial
    // file.
    std::string tmp = std::string(QORV_ENC_SALT_FILE) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    FdGuard guard(fd);
    std::string line = std::string(kSaltKey) + "\"" + salt + "\"\n";
    // guard.Close() is called inside the chain, so a failing close counts as a write failure
    // before the rename.
    if (fchmod(fd, 0600) != 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        fsync(fd) != 0 || guard.Close() != 0 || rename(tmp.c_str(), QORV_ENC_SALT_FILE) != 0) {
        // On any failure the temporary file is removed, and the setting already at the target
        // name, if any, stays in place.
        unlink(tmp.c_str());
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    QLIB_LOG(LOG_INFO, "[%s] new key-wrapping salt made", QORV_ENC_SALT_FILE);
    return 0;
}

} // namespace

// Replaces any earlier registration. Passing null restores the QORVShareSet fallback.
void ShareEncryptionStoreRegister(PFN_SHAREENC_STORE pfnStore)
{
    g_pfnStore = pfnStore;
}

namespace shareenc
{

int SaltGet(std::string &salt, bool fCreate)
{
    // O_NOFOLLOW refuses a symbolic link at the setting's name.
    int fd = open(QORV_ENC_SALT_FILE, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file is created, and only on request. Any other open failure, or a
        // missing file without fCreate, is an error.
        if (errno == ENOENT && fCreate) {
            return SaltCreate(salt);
        }
        QLIB_LOGERR("[%s] key-wrapping salt setting missing", QORV_ENC_SALT_FILE);
        QLIB_ERR_SET(errno == ENOENT ? ERR_NOT_EXIST : ERR_OPEN);
        return -1;
    }
    FdGuard guard(fd);
    struct stat st;
    // The file must belong to root, have no group or other permission bits, and be at most 4096
    // bytes, which bounds the buffer below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 077) != 0 || st.st_size > 4096) {
        QLIB_LOGERR("[%s] key-wrapping salt setting refused: it must be a regular file of root with mode 0600",
                    QORV_ENC_SALT_FILE);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    // The whole file is read in one call, and a short read counts as failure.
    if (read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    size_t pos = 0;
    // Scans line by line. A last line without a line feed is still taken.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Lines that do not start with "wrap_salt=" are skipped. The first line that does decides
        // the result.
        if (line.compare(0, strlen(kSaltKey), kSaltKey) != 0) {
            continue;
        }
        std::string value = line.substr(strlen(kSaltKey));
        // Surrounding double quotes are optional: wrap_salt="$1$abcdefgh" and
        // wrap_salt=$1$abcdefgh give the same salt.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // An invalid first wrap_salt line ends the search. Later wrap_salt lines are not tried.
        if (!SaltValid(value)) {
            break;
        }
        salt = value;
        return 0;
    }
    QLIB_LOGERR("[%s] key-wrapping salt setting refused: no wrap_salt of \"$1$\" and 8 salt characters",
                QORV_ENC_SALT_FILE);
    QLIB_ERR_SET(ERR_BAD_FORMAT);
    return -1;
}

int Md5Crypt(const char *szText, const std::string &salt, std::string &out)
{
    auto data = std::make_unique<crypt_data>();
    const char *szHash = crypt_r(szText, salt.c_str(), data.get());
    // A null result, one starting with '*' (crypt's failure token), or one not in the "$1$" form
    // all count as failure. A hash of any other method is never accepted.
    if (!szHash || szHash[0] == '*' || strncmp(szHash, "$1$", 3) != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    out = szHash;
    // The crypt state is wiped once the hash has been copied out.
    explicit_bzero(data.get(), sizeof(crypt_data));
    return 0;
}

bool NameValid(const char *szName, size_t cbField)
{
    // If strnlen reaches cbField, there is no terminator inside the field. A '/' in the name could
    // lead outside the key folder.
    if (!szName || !szName[0] || strnlen(szName, cbField) >= cbField || strchr(szName, '/')) {
        return false;
    }
    return strcmp(szName, ".") != 0 && strcmp(szName, "..") != 0;
}

int KeyPathFill(PQORVSHAREENCACTION pAction)
{
    // A path the caller has already set is kept as it is.
    if (pAction->szKeyPath[0]) {
        return 0;
    }
    return QLIBCCopyOut(pAction->szKeyPath, sizeof(pAction->szKeyPath),
                        std::string(QORV_ENC_KEY_DIR) + "/" + pAction->szName);
}

int Wrap(const char *szKeyPath, const std::string &text, const std::string &wrapPass)
{
    // The tool reads one line each: a line feed would end the pass phrase
    // early and make the rest the wrapping pass phrase.
    if (text.empty() || text.find_first_of("\r\n") != std::string::npos ||
        wrapPass.find_first_of("\r\n") != std::string::npos) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The tool reads the text and then the wrapping pass phrase, one per line. The buffer holding
    // both is wiped right after the tool ends.
    std::string input = text + "\n" + wrapPass + "\n";
    char *argv[] = {const_cast<char *>(QORV_ENC_WRAP_TOOL), const_cast<char *>(szKeyPath), nullptr};
    int ret = QLIBCProcExecPipe(QORV_ENC_WRAP_TOOL, argv, input.data(), input.size(), nullptr, 0);
    explicit_bzero(input.data(), input.size());
    if (ret != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}

int Unwrap(const char *szKeyPath, const std::string &wrapPass, std::string &text)
{
    char szOut[512] = "";
    char *argv[] = {const_cast<char *>(QORV_ENC_UNWRAP_TOOL), const_cast<char *>(szKeyPath), nullptr};
    int ret = QLIBCProcExecPipe(QORV_ENC_UNWRAP_TOOL, argv, wrapPass.data(), wrapPass.size(), szOut, sizeof(szOut));
    // Only a failure to run the tool or an exit status of 255 counts as failure here. Other
    // outcomes are judged by the shape of the output below.
    if (ret < 0 || ret == 255) {
        QLIB_LOGERR("popen failed.");
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    // The tool prints its prompt line, then the unwrapped text.
    const char *szLine = strchr(szOut, '\n');
    // The text is what lies between the first and the second line feed: the output
    // "prompt\nsecret\n" gives "secret".
    const char *szEnd = szLine ? strchr(szLine + 1, '\n') : nullptr;
    if (!szEnd) {
        QLIB_LOGERR("output error [%s]. error=[%d/%m]", szKeyPath, errno);
        explicit_bzero(szOut, sizeof(szOut));
        QLIB_ERR_SET(ERR_ENC_KEY_MISMATCH);
        return -1;
    }
    // The copy excludes both line feeds.
    text.assign(szLine + 1, static_cast<size_t>(szEnd - szLine - 1));
    explicit_bzero(szOut, sizeof(szOut));
    return 0;
}

// The old wrapping pass phrase goes first and the input is wiped after the run. Any non-zero exit
// is failure.
int Rewrap(const char *szKeyPath, const std::string &oldPass, const std::string &newPass)
{
    // The tool asks for the new wrapping pass phrase twice.
    std::string input = oldPass + "\n" + newPass + "\n" + newPass + "\n";
    char *argv[] = {const_cast<char *>(QORV_ENC_REWRAP_TOOL), const_cast<char *>(szKeyPath), nullptr};
    int ret = QLIBCProcExecPipe(QORV_ENC_REWRAP_TOOL, argv, input.data(), input.size(), nullptr, 0);
    explicit_bzero(input.data(), input.size());
    if (ret != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}

long long FileSize(const char *szPath)
{
    struct stat st;
    if (stat(szPath, &st) != 0) {
        return -1;
    }
    return static_cast<long long>(st.st_size);
}

// The four sizes step by 16 from 42, one size for each count of padded blocks.
bool PlainSize(long long size)
{
    // 1 to 63 bytes of pass phrase, padded to 16.
    return size == 42 || size == 58 || size == 74 || size == 90;
}

bool HashedSize(long long size)
{
    return size == QORV_ENC_HASHED_KEY_SIZE;
}

// Any non-zero result of the copy, including an error exit of cp, gives ERR_EXEC.
int CopyFile(const char *szFrom, const char *szTo)
{
    if (QLIBCProcExec("/bin/cp", "-f", szFrom, szTo) != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}

int BackupNew(const char *szName, const char *szKeyPath)
{
    // The stamp is the current time in seconds, so a share named music gets "music@123".
    // ShareEncryptionKeyBackupFind splits names at this '@'.
    std::string backup = std::string(QORV_ENC_KEY_DIR) + "/" + szName + "@" + std::to_string(time(nullptr));
    return CopyFile(szKeyPath, backup.c_str());
}

int FolderEnsure(const char *szPath, const char *szFailLog)
{
    int state = QORVShareCheckFolderState(szPath);
    if (state < 0) {
        return -1;
    }
    // State 0 means there is no folder at the path. Whatever stands there is removed, with the
    // result ignored, before mkdir.
    if (state == 0) {
        QLIBCProcExec("/bin/rm", "-f", szPath);
        if (mkdir(szPath, 0700) != 0) {
            QLIB_LOGERR("%s", szFailLog);
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        // A result of 1 tells the caller the folder is new.
        return 1;
    }
    return 0;
}

bool FolderEmpty(const char *szPath)
{
    DIR *pDir = opendir(szPath);
    if (!pDir) {
        // Only a missing folder counts as empty. A folder that cannot be opened for any other
        // reason counts as holding data.
        return errno == ENOENT;
    }
    bool empty = true;
    // Stops at the first entry other than "." and "..".
    while (struct dirent *pEnt = readdir(pDir)) {
        if (strcmp(pEnt->d_name, ".") != 0 && strcmp(pEnt->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(pDir);
    return empty;
}

int ShareUse(PQORVSHAREENCACTION pAction, PQORVSHARE *ppShare, bool *pfFetched)
{
    *pfFetched = false;
    // A share record already in the action is used as it is and is never freed here.
    if (pAction->pShare) {
        *ppShare = pAction->pShare;
        return 0;
    }
    // On failure *pfFetched stays false, so the caller has nothing to free.
    if (QORVShareGet(pAction->szName, ppShare) != 0) {
        QLIB_LOGERR("QORVShareGet(%s) failed, qorverr=0x%04X", pAction->szName, QLIBCErrGet());
        return -1;
    }
    *pfFetched = true;
    return 0;
}

int ShareStore(PQORVSHARE pShare)
{
    // A registered store takes the place of QORVShareSet. Only a result of 0 counts as success.
    const int nRet = g_pfnStore ? g_pfnStore(pShare->szName, pShare) : QORVShareSet(pShare->szName, pShare, nullptr);
    if (nRet == 0) {
        return 0;
    }
    QLIB_LOGERR("QORVShareSet(%s) failed, qorverr=0x%04X", pShare->szName, QLIBCErrGet());
    return -1;
}

} // namespace shareenc
