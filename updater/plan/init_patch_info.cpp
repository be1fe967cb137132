// Turns the patch into a plan before the flash is touched: one row per
// partition of the layout with the image, its size in erase blocks and the
// blocks its partition has left over. Images the patch does not carry, and
// a boot loader the flash already holds, keep their partition as it is.
//
// The boot loader is compared through a padded copy "/tmp/imgbuff.tmp",
// made in-process in a file of root's own: whatever a local user planted at
// that name (a link, another file, a folder) is replaced, never written
// through, and cannot keep the comparison from being made.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "patch_plan.h"
#include "qlib_fd.h"
#include "updater_log.h"

namespace
{

bool WriteAll(int fd, const unsigned char *p, size_t cb)
{
    while (cb > 0) {
        ssize_t put = write(fd, p, cb);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        p += put;
        cb -= static_cast<size_t>(put);
    }
    return true;
}

// Copies the image to the work file and pads it with 0xFF to cbTarget
// bytes, the size of the boot loader's partition. 0, or the errno of the
// step that failed.
int CopyPadded(const std::string &szImage, uint64_t cbTarget)
{
    FdGuard src(open(szImage.c_str(), O_RDONLY | O_CLOEXEC));
    if (src.fd < 0) {
        return errno;
    }
    FdGuard dst(QLIBCFdOpenOwn(UPDT_IMAGE_BUFFER, O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (dst.fd < 0) {
        return errno;
    }
    std::vector<unsigned char> buf(size_t{64} * 1024);
    uint64_t cbDone = 0;
    for (;;) {
        ssize_t cb = read(src.fd, buf.data(), buf.size());
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb < 0) {
            return errno;
        }
        if (cb == 0) {
            break;
        }
        if (!WriteAll(dst.fd, buf.data(), static_cast<size_t>(cb))) {
            return errno ? errno : EIO;
        }
        cbDone += static_cast<uint64_t>(cb);
    }
    std::fill(buf.begin(), buf.end(), 0xFF);
    while (cbDone < cbTarget) {
        size_t cb = cbTarget - cbDone < buf.size() ? static_cast<size_t>(cbTarget - cbDone) : buf.size();
        if (!WriteAll(dst.fd, buf.data(), cb)) {
            return errno ? errno : EIO;
        }
        cbDone += cb;
    }
    return dst.Close() == 0 ? 0 : errno;
}

// Whether the flash's boot loader partition already holds the image. When
// either CRC cannot be had the answer is no: the boot loader is written
// rather than skipped on a guess.
bool BootLoaderOnFlash(const std::string &szImage)
{
    char szDevCrc[16], szDevSize[16], szCopyCrc[16], szCopySize[16];
    if (UPDTGetCksum(UPDT_BOOT_LOADER_DEVICE, szDevCrc, sizeof(szDevCrc), szDevSize, sizeof(szDevSize)) != 0) {
        return false;
    }
    if (int err = CopyPadded(szImage, strtoull(szDevSize, nullptr, 10))) {
        UPDT_MAIN_LOG("fail to copy Image (%s) to a temp file. WEXITSTATUS()=%d", szImage.c_str(), err);
        unlink(UPDT_IMAGE_BUFFER);
        return false;
    }
    bool fSame = UPDTGetCksum(UPDT_IMAGE_BUFFER, szCopyCrc, sizeof(szCopyCrc), szCopySize, sizeof(szCopySize)) == 0 &&
                 strcmp(szDevCrc, szCopyCrc) == 0;
    unlink(UPDT_IMAGE_BUFFER);
    return fSame;
}

void LogRow(const UPDTPatchInfo &row, int nBlocks)
{
    syslog(LOG_ERR,
           "PATCHINFO: part[%s] file[%s] start = [0x%08X] size[0x%d] datalen=[0x%08lX] nblock[%d] balance[%d] "
           "fneedupdate[%d]",
           row.part, row.file, row.start, static_cast<int>(row.size), static_cast<unsigned long>(row.datalen), nBlocks,
           row.balance, row.fneedupdate);
}

} // namespace

int UPDTInitPatchInfo(const FISDirectoryEntry *pEntries, int nEntries)
{
    if (nEntries < 1 || !pEntries) {
        syslog(LOG_ERR, "%s(%d): parameter error ", __FILE_NAME__, __LINE__);
        return -1;
    }
    const char *szFisDevice = SzUPDTGetDeviceByName(UPDT_PART_FIS_DIRECTORY);
    mtd_info_user info{};
    if (!szFisDevice || QORVMTDGetDeviceInfo(szFisDevice, &info, sizeof(info)) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to get device info", __FILE_NAME__, __LINE__);
        return -1;
    }
    gEraseBlockSize = info.erasesize;
    if (gEraseBlockSize == 0) {
        syslog(LOG_ERR, "%s(%d): gEraseBlockSize == 0", __FILE_NAME__, __LINE__);
        return -1;
    }

    // The flash reaches from the boot loader to the end of the directory.
    int iFirst = GetIdxByName(UPDT_PART_BOOT_LOADER, pEntries, nEntries);
    int iLast = GetIdxByName(UPDT_PART_FIS_DIRECTORY, pEntries, nEntries);
    uint64_t ulAddrMtd0 = iFirst >= 0 ? pEntries[iFirst].ulFlashBase : 0;
    uint64_t ulAddrMtd7 = iLast >= 0 ? pEntries[iLast].ulFlashBase : 0;
    uint64_t ulSizeMtd7 = iLast >= 0 ? pEntries[iLast].ulSize : 0;
    if (!(ulAddrMtd0 < ulAddrMtd7) || ulSizeMtd7 == 0) {
        syslog(LOG_ERR, "%s(%d): ulAddrMtd7 = %lx, ulAddrMtd0 = %lx, ulSizeMtd7 = %lx", __FILE_NAME__, __LINE__,
               static_cast<unsigned long>(ulAddrMtd7), static_cast<unsigned long>(ulAddrMtd0),
               static_cast<unsigned long>(ulSizeMtd7));
        syslog(LOG_ERR, "%s(%d): flashsize == 0", __FILE_NAME__, __LINE__);
        return -1;
    }
    uint64_t cbFlash = ulSizeMtd7 + ulAddrMtd7 - ulAddrMtd0;
    syslog(LOG_ERR, "flashsize = 0x%08X, eraseblock = 0x%08X", static_cast<unsigned>(cbFlash), gEraseBlockSize);

    int64_t nTotal = 0;
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        UPDTPatchInfo &row = gPatchInfo[i];
        int idx = GetIdxByName(row.part, pEntries, nEntries);
        if (idx < 0) {
            syslog(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", __FILE_NAME__, __LINE__, i, row.part);
            return -1;
        }
        const FISDirectoryEntry &entry = pEntries[idx];
        std::string szImage = std::string(gszUpdaterPath) + "/" + row.file;
        struct stat st;
        int64_t nBlocks = 0;
        if (stat(szImage.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            syslog(LOG_ERR, "%s(%d): file [%s] not included in the patch package ", __FILE_NAME__, __LINE__, row.file);
            UPDTPatchInfoFromFIS(&row, &entry);
        } else if (strcmp(row.file, UPDT_BOOT_LOADER_FILE) == 0 && BootLoaderOnFlash(szImage)) {
            syslog(LOG_ERR, "Skipping %s due to the checksum matches", row.file);
            UPDTPatchInfoFromFIS(&row, &entry);
        } else {
            uint64_t cbImage = static_cast<uint64_t>(st.st_size);
            nBlocks = static_cast<int64_t>((cbImage + gEraseBlockSize - 1) / gEraseBlockSize);
            row.datalen = static_cast<uint32_t>(cbImage);
            row.size = entry.ulSize;
            row.start = entry.ulFlashBase;
            row.balance = static_cast<int>(entry.ulSize / gEraseBlockSize - nBlocks);
            row.delta = 0;
            row.fneedupdate = 1;
        }
        LogRow(row, static_cast<int>(nBlocks));
        nTotal += nBlocks;
    }
    if (static_cast<int64_t>(cbFlash / gEraseBlockSize) < nTotal) {
        syslog(LOG_ERR, "%s(%d): the binary size exceeds flash size limit(total = %d)", __FILE_NAME__, __LINE__,
               static_cast<int>(nTotal));
        return -1;
    }
    return 0;
}
