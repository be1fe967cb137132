// Helpers of the migrations of stored secrets, backup sets and file
// services.
#include "migrations_secrets_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_fd.h"

// Valid Base64 comes in whole groups of four characters. The size cap keeps the text length, and
// the buffer sized from it, within the int range the decoder takes.
bool MIGRIsBase64(const std::string &text)
{
    if (text.size() % 4 != 0 || text.size() > 0x7ffffff0) {
        return false;
    }
    // Each group of four decodes to at most three bytes, plus slack; for example, 8 characters get
    // a 10-byte buffer. The decoded bytes are thrown away and only the decoder's result counts.
    std::vector<char> out(text.size() / 4 * 3 + 4);
    int cbOut = static_cast<int>(out.size());
    return QORVEncodingBase64Decode(text.c_str(), static_cast<int>(text.size()), out.data(), &cbOut) == 1;
}

bool MIGRIsStoredSecret(const std::string &text)
{
    // Empty text is rejected here, although zero characters would pass the Base64 test.
    if (text.empty() || !MIGRIsBase64(text)) {
        return false;
    }
    std::vector<char> decoded(text.size() / 4 * 3 + 4);
    int cbDecoded = static_cast<int>(decoded.size());
    // cbDecoded goes in as the buffer's capacity and comes back as the decoded length; zero bytes
    // count as no secret.
    if (QORVEncodingBase64Decode(text.c_str(), static_cast<int>(text.size()), decoded.data(), &cbDecoded) != 1 ||
        cbDecoded <= 0) {
        return false;
    }
    std::vector<unsigned char> plain(static_cast<size_t>(cbDecoded) + 1);
    int cbPlain = static_cast<int>(plain.size());
    if (QORVBufCrypt(decoded.data(), cbDecoded, plain.data(), &cbPlain) != 0) {
        return false;
    }
    // Stored secrets are encoded with their terminating NUL at times: text
    // up to the first NUL, nothing but NULs after it.
    bool ended = false;
    // For example, "ab\0\0" passes, while "a\0b" (text after the NUL) and "a\n" (a control byte)
    // both fail.
    for (int i = 0; i < cbDecoded; ++i) {
        unsigned char c = plain[static_cast<size_t>(i)];
        if (c == 0) {
            ended = true;
        } else if (ended || c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

int MIGRSecretsFileReplace(const std::string &strData, const char **pszStep)
{
    *pszStep = "open";
    // A temporary file left by an interrupted run may carry another mode.
    if (unlink(MIGR_RSYNCD_SECRETS_TMP) != 0 && errno != ENOENT) {
        return -1;
    }
    // O_EXCL together with O_NOFOLLOW fails if anything, a symlink included, reappeared at the
    // name after the unlink. The 0600 mode applies from creation on.
    FdGuard fd(open(MIGR_RSYNCD_SECRETS_TMP, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0) {
        return -1;
    }
    *pszStep = "write";
    const char *p = strData.data();
    size_t left = strData.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd.fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write counts as a failure, so the loop cannot spin forever.
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Owner and mode change only after the whole text is written. The fsync comes before the
    // rename, so the file put in place holds all of the data.
    ok = ok && fchown(fd.fd, 0, MIGR_RSYNCD_SECRETS_GID) == 0 && fchmod(fd.fd, 0640) == 0 && fsync(fd.fd) == 0;
    if (ok) {
        ok = fd.Close() == 0;
    }
    if (ok) {
        *pszStep = "rename";
        ok = rename(MIGR_RSYNCD_SECRETS_TMP, MIGR_RSYNCD_SECRETS) == 0;
    }
    if (!ok) {
        // errno is saved because the cleanup unlink may overwrite the error the caller reads.
        int err = errno;
        unlink(MIGR_RSYNCD_SECRETS_TMP);
        errno = err;
        return -1;
    }
    return 0;
}

int MIGRSecretFileMakePrivate(const char *szFile)
{
    if (QLIBCFdMakePrivate(szFile, 0600) != 0) {
        QLIB_LOGERR("cannot make %s private before a secret is written, errno=%d/%m", szFile, errno);
        return -1;
    }
    return 0;
}

size_t MIGRScrambledLength(const char *pDecoded, int cbDecoded)
{
    // A negative count is treated as zero. For example, the bytes "x\0y\0\0" with a count of 5
    // give 3.
    size_t n = cbDecoded > 0 ? static_cast<size_t>(cbDecoded) : 0;
    while (n > 0 && pDecoded[n - 1] == '\0') {
        --n;
    }
    return n;
}

int MIGRReencodeStoredSecret(const char *szStored, std::string &strOut)
{
    size_t cch = strlen(szStored);
    if (cch == 0) {
        strOut.clear();
        return 0;
    }
    std::vector<char> decoded(cch + 1, 0);
    int cbDecoded = static_cast<int>(cch);
    if (QORVEncodingBase64Decode(szStored, static_cast<int>(cch), decoded.data(), &cbDecoded) != 1) {
        QLIB_LOGERR("QORVEncodingBase64Decode failed");
        return -1;
    }
    char szPlain[4096] = {};
    char szNew[4096] = {};
    // One byte is held back so the zeroed buffer always stays NUL-terminated for the encrypt call.
    int cbPlain = sizeof(szPlain) - 1;
    size_t cbScrambled = MIGRScrambledLength(decoded.data(), cbDecoded);
    bool ok = QORVBufCrypt(decoded.data(), static_cast<int>(cbScrambled), szPlain, &cbPlain) == 0 &&
              QLIBCryptSzEncrypt(szPlain, szNew, sizeof(szNew)) != nullptr;
    // The plaintext and the decoded bytes are wiped on success and on failure alike.
    explicit_bzero(szPlain, sizeof(szPlain));
    explicit_bzero(decoded.data(), decoded.size());
    if (!ok) {
        QLIB_LOGERR("QLIBCryptSzEncrypt failed");
        return -1;
    }
    strOut = szNew;
    return 0;
}
