// Removes the lines of "/etc/hosts.deny" that deny one of the given
// addresses. The file is rewritten through "/etc/hosts.deny.tmp" (synced,
// with the old file's owner and mode) only when a line was dropped; the
// work file never stays behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szhash.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

namespace
{

} // namespace

// Returns how many lines were dropped, or -1 with the error set. When no line matches (an empty
// address list included), the count is 0 and the rename below is skipped, so the deny file is left
// exactly as it was.
int ConnSecurityDenyIPDelete(PQLIBSZLIST pslIPs)
{
    if (!pslIPs) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int cIPs = static_cast<int>(pslIPs->nItem);
    // The addresses become keys with empty values, so each line costs one lookup. The size is 16
    // per address, and never less than 16 for an empty list.
    SzHashOwner addresses{QLIBCSzHashAlloc(16 * (cIPs > 0 ? cIPs : 1))};
    if (!addresses.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    for (int i = 0; i < cIPs; ++i) {
        if (QLIBCSzHashSetValue(&addresses.p, QLIBCSzListGet(pslIPs, i), "") < 0) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }

    FilePtr fpIn(fopen(QORV_HOSTS_DENY_FILE, "re"));
    if (!fpIn) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    struct stat st;
    // Owner and mode are taken from the stream actually read, so the rewrite keeps those of the
    // file it replaces.
    if (fstat(fileno(fpIn.get()), &st) != 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    TempFile tmp(QORV_HOSTS_DENY_TMP_FILE, QORV_HOSTS_DENY_FILE);
    // Created 0600, so the work file stays private until fchmod below gives it the old file's
    // mode.
    FilePtr out(tmp.Create(0600) < 0 ? nullptr : fdopen(tmp.fd, "w"));
    if (!out) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    tmp.fd = -1; // the stream owns it now

    int cDropped = 0;
    std::string line, address;
    bool blNewline = false;
    // Only a line whose second ':' field, trimmed, is a listed address is dropped; comments and
    // blank lines are always copied. blNewline lets a last line that had no '\n' be copied without
    // one.
    while (FtpIReadLine(fpIn.get(), &line, &blNewline)) {
        if (FtpIDenyLineField(line, &address) && QLIBCSzHashGetValue(addresses.p, address.c_str())) {
            ++cDropped;
            continue;
        }
        if (blNewline) {
            line += '\n';
        }
        if (fwrite(line.data(), 1, line.size(), out.get()) != line.size()) {
            QLIB_ERR_SET(ERR_WRITE);
            QLIB_LOGERR("fputs(szBuf, pfStreamOut) failed; [szBuf] == [%s]", line.c_str());
            return -1;
        }
    }
    // A read error ends the loop just as end of file does; ferror tells them apart, so a partial
    // copy is never renamed over the list.
    int ret = ferror(fpIn.get()) ? -1 : cDropped;
    if (ret < 0) {
        QLIB_ERR_SET(ERR_READ);
    }
    // The flush and sync run even after a failure, and each failing step only sets ret to -1.
    if (fflush(out.get()) != 0) {
        QLIB_LOGERR("fflush(pfStreamOut) failed!");
        QLIB_ERR_SET(ERR_WRITE);
        ret = -1;
    }
    if (fsync(fileno(out.get())) != 0) {
        QLIB_LOGERR("fsync(fileno(pfStreamOut)) failed!");
        QLIB_ERR_SET(ERR_WRITE);
        ret = -1;
    }
    // Ownership and mode are applied only when everything so far succeeded; the mask keeps the
    // permission bits and drops the file-type bits.
    if (ret >= 0 &&
        (fchown(fileno(out.get()), st.st_uid, st.st_gid) != 0 || fchmod(fileno(out.get()), st.st_mode & 07777) != 0)) {
        QLIB_ERR_SET(ERR_WRITE);
        ret = -1;
    }
    // release hands the stream to fclose, so it is closed exactly once; a failing close still
    // fails the whole call.
    if (fclose(out.release()) != 0) {
        QLIB_LOGERR("fclose(pfStreamOut) failed!");
        QLIB_ERR_SET(ERR_WRITE);
        ret = -1;
    }
    // Only a copy that actually dropped something replaces the file; committed keeps the guard
    // from removing the file once it is renamed.
    if (ret > 0) {
        if (rename(QORV_HOSTS_DENY_TMP_FILE, QORV_HOSTS_DENY_FILE) != 0) {
            QLIB_ERR_SET(ERR_RENAME);
            ret = -1;
        } else {
            tmp.committed = true;
        }
    }
    if (ret < 0) {
        QLIB_LOGERR("Failed to remove denied addresses from %s [0x%04X %s:%d]", QORV_HOSTS_DENY_FILE, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    return ret;
}
