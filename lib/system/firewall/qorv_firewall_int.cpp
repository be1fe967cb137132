// The deny list's record tests and the walk over an open list, shared by
// the walk itself and the add, which walks the list it already holds
// locked.
#include "qorv_firewall_int.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qorv_log.h"
#include "qorv_net.h"
#include "qorv_sysnotify.h"

bool AutoBlockIRecHasAddress(const QORVAUTOBLOCKREC *pRec, const char *szIP)
{
    return strncmp(pRec->szIP, szIP, sizeof(pRec->szIP)) == 0;
}

bool AutoBlockIRecIsLive(const QORVAUTOBLOCKREC *pRec, uint32_t ulNow, uint32_t ulExpire)
{
    if (pRec->ulTime == 0 || pRec->szIP[0] == '\0') {
        return false;
    }
    return ulExpire == 0 || ulNow < static_cast<uint32_t>(pRec->ulTime + ulExpire);
}

int AutoBlockIWriteAll(int fd, const void *pData, size_t cb)
{
    const char *p = static_cast<const char *>(pData);
    while (cb > 0) {
        ssize_t cbDone = write(fd, p, cb);
        if (cbDone < 0 && errno == EINTR) {
            continue;
        }
        if (cbDone <= 0) {
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
        p += cbDone;
        cb -= static_cast<size_t>(cbDone);
    }
    return 0;
}

namespace
{

// The copying modes write the records they keep straight from the window
// they walk (the mapping or the read buffer), one write per run of
// neighbouring records: a list of 100,000 records is rewritten by every
// add, and gathering the kept records first would touch every byte again.
class RunOutput
{
  public:
    explicit RunOutput(int fd) : fd_(fd) {}
    int Add(const QORVAUTOBLOCKREC *pRec)
    {
        if (pRun_ && pRun_ + cRecs_ == pRec) {
            ++cRecs_;
            return 0;
        }
        int ret = Flush();
        pRun_ = pRec;
        cRecs_ = 1;
        return ret;
    }
    // Writes the pending run; called before its mapping goes away.
    int Flush()
    {
        int ret = pRun_ ? AutoBlockIWriteAll(fd_, pRun_, cRecs_ * sizeof(*pRun_)) : 0;
        pRun_ = nullptr;
        cRecs_ = 0;
        return ret;
    }

  private:
    int fd_;
    const QORVAUTOBLOCKREC *pRun_ = nullptr;
    size_t cRecs_ = 0;
};

struct Mapping {
    void *p = MAP_FAILED;
    size_t cb = 0;
    ~Mapping()
    {
        if (p != MAP_FAILED) {
            munmap(p, cb);
        }
    }
};

// Reads up to cb bytes at the offset, again after short reads; the bytes
// read (fewer at the end of the file), or -1.
ssize_t ReadAt(int fd, void *pBuf, size_t cb, off_t off)
{
    char *p = static_cast<char *>(pBuf);
    size_t cbDone = 0;
    while (cbDone < cb) {
        ssize_t n = pread(fd, p + cbDone, cb - cbDone, off + static_cast<off_t>(cbDone));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        cbDone += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(cbDone);
}

bool InArray(char *const *rgszIP, const QORVAUTOBLOCKREC *pRec)
{
    for (char *const *psz = rgszIP; *psz; ++psz) {
        if (AutoBlockIRecHasAddress(pRec, *psz)) {
            return true;
        }
    }
    return false;
}

int BadParameters()
{
    QLIB_ERR_SET(ERR_BAD_PARAMETER);
    QLIB_LOGERR("Bad parameters");
    return -1;
}

// True when the mode has what it needs: its callback, its argument, the
// output of a copy, a writable mapping for a clear.
bool ArgsFitMode(const QORVAUTOBLOCKWALK *pWalk, int fdOut, void *pArg, AutoBlockIWindows windows)
{
    bool blArgOk;
    switch (pWalk->nMode) {
    case QORV_AUTOBLOCK_WALK_CALLER:
        blArgOk = pWalk->pfnRec != nullptr;
        break;
    case QORV_AUTOBLOCK_WALK_COPY_EXCEPT:
    case QORV_AUTOBLOCK_WALK_COPY_EXCEPT_LIST:
        blArgOk = pArg && fdOut >= 0;
        break;
    case QORV_AUTOBLOCK_WALK_CLEAR:
        // Clearing writes into the mapping: a read-only one would fault.
        blArgOk = pArg && (pWalk->nProt & PROT_WRITE);
        break;
    case QORV_AUTOBLOCK_WALK_FIND:
        blArgOk = pArg != nullptr;
        break;
    default:
        blArgOk = false;
    }
    // A window read into our own buffer cannot change the list.
    return blArgOk && !(windows == AutoBlockIWindows::Read && (pWalk->nProt & PROT_WRITE));
}

// One window of the list, mapped or read into the walk's buffer; the
// records stay valid until the next window is taken.
struct Window {
    Mapping map;
    QORVAUTOBLOCKREC *rgRec = nullptr;
    int64_t cRecs = 0;
    bool blCut = false; // the file ended before the window did
};

// Takes cRecs records at llOff; 0, or -1 with the record set.
int TakeWindow(const QORVAUTOBLOCKWALK *pWalk, int fd, AutoBlockIWindows windows, std::vector<QORVAUTOBLOCKREC> *pBuf,
               int64_t llOff, int64_t cRecs, Window *pWin)
{
    const int64_t cbRec = QORV_AUTOBLOCK_REC_SIZE;
    if (windows == AutoBlockIWindows::Read) {
        ssize_t cbRead = ReadAt(fd, pBuf->data(), static_cast<size_t>(cRecs * cbRec), static_cast<off_t>(llOff));
        if (cbRead < 0) {
            QLIB_LOGERR("pread() failed!! errno=[%d/%m]", errno);
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
        // The list is locked, so it cannot shrink under the walk; were it
        // cut all the same, the records still there are walked.
        pWin->blCut = cbRead < cRecs * cbRec;
        pWin->cRecs = cbRead / cbRec;
        pWin->rgRec = pBuf->data();
        return 0;
    }
    pWin->map.cb = static_cast<size_t>(cRecs * cbRec);
    pWin->map.p = mmap(nullptr, pWin->map.cb, pWalk->nProt, pWalk->nMapFlags, fd, static_cast<off_t>(llOff));
    if (pWin->map.p == MAP_FAILED) {
        QLIB_LOGERR("mmap() failed!! errno=[%d/%m]", errno);
        QLIB_ERR_SET(ERR_MMAP);
        return -1;
    }
    pWin->cRecs = cRecs;
    pWin->rgRec = static_cast<QORVAUTOBLOCKREC *>(pWin->map.p);
    return 0;
}

// What the mode does with one live record: 0 to go on, 1 to stop the walk,
// 2 when the record was the one looked for, below 0 on a failed write.
int VisitRecord(const QORVAUTOBLOCKWALK *pWalk, int fdOut, void *pArg, RunOutput *pOut, QORVAUTOBLOCKREC *pRec)
{
    switch (pWalk->nMode) {
    case QORV_AUTOBLOCK_WALK_COPY_EXCEPT:
        return AutoBlockIRecHasAddress(pRec, static_cast<const char *>(pArg)) ? 2 : pOut->Add(pRec);
    case QORV_AUTOBLOCK_WALK_COPY_EXCEPT_LIST:
        return InArray(static_cast<char *const *>(pArg), pRec) ? 0 : pOut->Add(pRec);
    case QORV_AUTOBLOCK_WALK_CLEAR:
        return AutoBlockIRecClear(fdOut, pRec, pArg);
    case QORV_AUTOBLOCK_WALK_FIND:
        return AutoBlockIRecFind(fdOut, pRec, pArg);
    default:
        return pWalk->pfnRec(fdOut, pRec, pArg);
    }
}

} // namespace

int AutoBlockIWalkOpen(const QORVAUTOBLOCKWALK *pWalk, int fd, int fdOut, void *pArg, AutoBlockIWindows windows)
{
    if (!ArgsFitMode(pWalk, fdOut, pArg, windows)) {
        return BadParameters();
    }

    // The size the list has now that it is locked, not the one its caller
    // saw before: a list grown meanwhile is walked whole, and a shrunk one
    // is never mapped past its end.
    struct stat st;
    if (fstat(fd, &st) != 0) {
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    const int64_t llSize = st.st_size;
    const int64_t cbWindow = QORV_AUTOBLOCK_WINDOW;
    const int64_t cbRec = QORV_AUTOBLOCK_REC_SIZE;
    RunOutput out(fdOut);
    bool blFound = false;
    std::vector<QORVAUTOBLOCKREC> rgBuf;
    if (windows == AutoBlockIWindows::Read) {
        rgBuf.resize(static_cast<size_t>(cbWindow / cbRec));
    }

    for (int64_t llOff = 0; llOff < llSize; llOff += cbWindow) {
        int64_t cbThis = llSize - llOff < cbWindow ? llSize - llOff : cbWindow;
        int64_t cRecs = cbThis / cbRec;
        if (cRecs == 0) {
            break; // an empty last window (a tail shorter than a record)
        }
        if (llOff + cRecs * cbRec < pWalk->llStart) {
            continue;
        }
        Window win;
        if (TakeWindow(pWalk, fd, windows, &rgBuf, llOff, cRecs, &win) != 0) {
            return -1;
        }
        for (int64_t i = 0; i < win.cRecs; ++i) {
            if (llOff + (i + 1) * cbRec < pWalk->llStart) {
                continue;
            }
            QORVAUTOBLOCKREC *pRec = &win.rgRec[i];
            if (!AutoBlockIRecIsLive(pRec, pWalk->ulNow, pWalk->ulExpire)) {
                continue;
            }
            int r = VisitRecord(pWalk, fdOut, pArg, &out, pRec);
            if (r == 1) {
                return 1;
            }
            if (r == 2) {
                blFound = true;
            } else if (r < 0) {
                QLIB_ERR_SET(ERR_WRITE);
                return -1;
            }
        }
        // The run points into this window's mapping or buffer.
        if (out.Flush() != 0) {
            return -1;
        }
        if (win.blCut) {
            break;
        }
    }
    if (pWalk->nMode == QORV_AUTOBLOCK_WALK_COPY_EXCEPT) {
        return blFound ? 0 : 1;
    }
    return 0;
}

void AutoBlockINotifyNew(const char *szIP, uint32_t ulNow, const QORVAUTOBLOCKCONF &conf)
{
    char szHost[256] = {};
    if (QORVLnxGetHostname(szHost) < 0) {
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return;
    }
    SzHashOwner macros(QLIBCSzHashAlloc(512));
    if (!macros.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return;
    }
    // The fixed local-time form of ctime, "Sun Dec 13 15:01:43 2026".
    char szTime[64] = "";
    time_t tNow = static_cast<time_t>(ulNow);
    if (!ctime_r(&tNow, szTime) || QLIBCStrTrimSpace(szTime, nullptr) < 0) {
        QLIB_LOGERR("QLIBCStrTrimSpace() failed! szInput[%s], qorverr=[0x%04X]", szTime, QLIBCErrGet());
        static const char kNoTime[] = "00:00:00";
        memcpy(szTime, kNoTime, sizeof(kNoTime));
    }
    (void)QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_WARN, QORV_AUTOBLOCK_EVENT_ADD, szIP, szTime, "", "");

    std::string attempts = std::to_string(conf.iAttempts), minutes = std::to_string(conf.iMinutes);
    if (QLIBCSzHashSetValue(&macros.p, "%HOSTNAME%", szHost) < 0 ||
        QLIBCSzHashSetValue(&macros.p, "%AUTOBLOCK_TIME%", szTime) < 0 ||
        QLIBCSzHashSetValue(&macros.p, "%CLIENT_IP%", szIP) < 0 ||
        QLIBCSzHashSetValue(&macros.p, "%AUTOBLOCK_ATTEMPTS%", attempts.c_str()) < 0 ||
        QLIBCSzHashSetValue(&macros.p, "%AUTOBLOCK_ATTEMPT_MIN%", minutes.c_str()) < 0) {
        return;
    }
    QLIB_LOGERR("Before QORVSysNotifySendNotifiction");
    (void)QORVSysNotifySendNotifiction("AutoBlockAdd", &macros.p);
}
