// Converts one auto-block record file from the 8-byte IPv4 records of old
// releases to the 44-byte records that also hold IPv6 addresses. A file
// already in the 44-byte form is left alone: read as old records it would
// turn into garbage, and the file is met again by later walks and by the
// FTP host conversion, which converts an old list before adding to it.
//
// The new form goes to "<file>.updater" beside it (in "/tmp" for one of
// them): made anew exclusively, never through a link, readable by all like
// the list; it replaces the file only when it was written whole. The file
// itself is read only when it is root's own (see the reader).
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_firewall.h"

namespace
{

// A text field of a new record: an address, or nothing, padded with zeros.
bool IsAddressField(const char *pField)
{
    size_t cch = strnlen(pField, QORV_AUTOBLOCK_IP_SIZE);
    if (cch == QORV_AUTOBLOCK_IP_SIZE) {
        return false;
    }
    for (size_t i = cch; i < QORV_AUTOBLOCK_IP_SIZE; ++i) {
        if (pField[i] != 0) {
            return false;
        }
    }
    if (cch == 0) {
        return true;
    }
    unsigned char addr[16];
    return inet_pton(AF_INET, pField, addr) == 1 || inet_pton(AF_INET6, pField, addr) == 1;
}

bool IsNewForm(const char *pData, int cbData)
{
    if (cbData <= 0 || cbData % QORV_AUTOBLOCK_REC_SIZE != 0) {
        return false;
    }
    for (int off = 0; off < cbData; off += QORV_AUTOBLOCK_REC_SIZE) {
        const char *pField = pData + off + 4;
        if (!IsAddressField(pField)) {
            return false;
        }
    }
    // Records of zeros alone are empty in either form: left as they are.
    return true;
}

} // namespace

void UPDTAutoBlockFileConvert(const char *szPath)
{
    char *pOld = nullptr;
    int cbOld = UPDTAutoBlockFileRead(szPath, &pOld);
    if (cbOld <= 0) {
        return;
    }
    if (IsNewForm(pOld, cbOld)) {
        UPDTFree(pOld);
        return;
    }
    size_t nRec = static_cast<size_t>(cbOld) / 8;
    std::vector<char> recs(nRec * QORV_AUTOBLOCK_REC_SIZE, 0);
    for (size_t i = 0; i < nRec; ++i) {
        char *pNew = recs.data() + i * QORV_AUTOBLOCK_REC_SIZE;
        memcpy(pNew, pOld + i * 8, 4);
        inet_ntop(AF_INET, pOld + i * 8 + 4, pNew + 4, QORV_AUTOBLOCK_IP_SIZE);
    }
    UPDTFree(pOld);
    std::string strTmp = std::string(szPath) + ".updater";
    // A file left there by an interrupted run, or anything put there by
    // anyone, goes first (a folder only when empty: what another user keeps
    // in one stays theirs, and the conversion waits for another walk); the
    // new one must be this run's own.
    if (QLIBCFdRemoveAt(AT_FDCWD, strTmp.c_str()) != 0) {
        QLIB_LOGERR("Fail to open [%s], errno=[%d/%m]", strTmp.c_str(), errno);
        return;
    }
    int fd =
        QORVAutoBlockFileOpen(strTmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, LOCK_EX | LOCK_NB);
    if (fd < 0) {
        QLIB_LOGERR("Fail to open [%s], errno=[%d/%m]", strTmp.c_str(), errno);
        return;
    }
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < recs.size()) {
        ssize_t n = write(fd, recs.data() + done, recs.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && fsync(fd) == 0;
    int err = errno;
    ok = QORVAutoBlockFileClose(fd) == 0 && ok;
    if (!ok) {
        errno = err;
        QLIB_LOGERR("Fail to write [%s], errno=[%d/%m]", strTmp.c_str(), err);
        unlink(strTmp.c_str());
        return;
    }
    if (rename(strTmp.c_str(), szPath) != 0) {
        QLIB_LOGERR("Fail to rename file [%s] to [%s], errorno=[%d/%m]", strTmp.c_str(), szPath, errno);
        unlink(strTmp.c_str());
    }
}
