// Marks the calling process in the share working list as backing up or
// restoring the shares, unless a live process holds one of them in the
// conflicting state. Entries of processes that are gone do not count.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_proc.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_backup.h"
#include "qorv_backup_int.h"
#include "qorv_bkpconf.h"

namespace
{

// Owns a hash for the rest of the scope, so each early return in Busy and MarkOne still frees it.
struct Hash {
    PQLIBSZHASH p = nullptr;
    ~Hash() { QLIBCSzHashFree(p); }
};
// Owns a key list in the same way as Hash.
struct List {
    PQLIBSZLIST p = nullptr;
    ~List() { QLIBCSzListFree(p); }
};

// 1 busy, 0 free, -1 failure.
int Busy(const char *szShare, const char *szConflict)
{
    Hash section;
    section.p = QLIBCSzHashAlloc(1024);
    if (!section.p) {
        QLIB_LOGERR("Out of memory!!");
        return -1;
    }
    // A share with no section, or no entry in it, has no process recorded against it, so it counts
    // as free rather than as a failure.
    if (QLIBCFileGetSection(QORV_BKP_SHARE_WORKING_LIST, szShare, &section.p) < 0) {
        if (QLIBCErrGet() == ERR_NO_SECTION || QLIBCErrGet() == ERR_NOT_FOUND) {
            return 0;
        }
        QLIB_LOGERR("QLIBCFileGetSection() failed. [%s]", szShare);
        return -1;
    }
    List keys;
    keys.p = QLIBCSzListAlloc(512);
    if (!keys.p || QLIBCSzHashEnumKey(section.p, &keys.p) < 0) {
        QLIB_LOGERR("QLIBCSzHashEnumKey() failed.");
        return -1;
    }
    // Each key is a process id in text and its value is that process's state. The share is busy
    // only when the value equals szConflict exactly and the process is still alive. Entries of
    // processes that are gone are passed over here, not removed; unmark clears them.
    for (uint32_t i = 0; i < keys.p->nItem; ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, static_cast<int>(i));
        const char *szValue = QLIBCSzHashGetValue(section.p, szKey);
        if (szValue && std::string(szValue) == szConflict && QLIBCProcAlive(atoi(szKey)) == 1) {
            return 1;
        }
    }
    return 0;
}

// Records the calling process's id with szState in the share's section, replacing this process's
// earlier entry if there is one, then writes the section back.
int MarkOne(const char *szShare, const char *szState)
{
    Hash section;
    section.p = QLIBCSzHashAlloc(1024);
    if (!section.p) {
        QLIB_LOGERR("Out of memory!!");
        return -1;
    }
    int cPairs = QLIBCFileGetSection(QORV_BKP_SHARE_WORKING_LIST, szShare, &section.p);
    if (cPairs < 0) {
        QLIB_LOGERR("QLIBCFileGetSection() failed. [%s]", szShare);
        return -1;
    }
    // A section read with no pairs is treated as absent, so it is added rather than rewritten.
    bool exists = cPairs > 0;
    std::string pid = std::to_string(getpid());
    if (QLIBCSzHashSetValue(&section.p, pid.c_str(), szState) < 0) {
        QLIB_LOGERR("QLIBCSzHashSetValue() failed. key=[%s], value=[%s]", pid.c_str(), szState);
        return -1;
    }
    if (exists) {
        if (QLIBCFileSetSection(QORV_BKP_SHARE_WORKING_LIST, szShare, szShare, section.p, nullptr) < 0) {
            QLIB_LOGERR("Set hash failed. key=[%s], value=[%s]", pid.c_str(), szState);
            return -1;
        }
    } else if (QLIBCFileAddSection(QORV_BKP_SHARE_WORKING_LIST, szShare, section.p, nullptr) < 0) {
        QLIB_LOGERR("Add %s section failed.", szShare);
        return -1;
    }
    return 0;
}

} // namespace

// Shares are all checked before any is marked, so a conflict stops this call from marking any of
// them. Example: shares A and B, where a live process holds B as szConflict; Busy returns 1 for B,
// the marking loop never runs, and 1 is returned. A failed unlock returns -1 even when the marks
// were already written.
int QORVBkpShareWorkingListMark(PQLIBSZLIST pslShares, const char *szState, const char *szConflict)
{
    if (!pslShares || !szState || !szConflict) {
        QLIB_LOGERR("Input bad parameter.");
        return -1;
    }
    // The exclusive hold covers both loops, so no other process can mark a share between the check
    // and the mark.
    bkp::WorkingListHold hold;
    if (hold.OpenFailed()) {
        QLIB_LOGERR("Open file failed. [%s]", QORV_BKP_SHARE_WORKING_LIST);
        return -1;
    }
    if (!hold.Held()) {
        QLIB_LOGERR("File lock failed. [%s]", QORV_BKP_SHARE_WORKING_LIST);
        return -1;
    }
    int ret = 0;
    for (uint32_t i = 0; ret == 0 && i < pslShares->nItem; ++i) {
        ret = Busy(QLIBCSzListGet(pslShares, static_cast<int>(i)), szConflict);
    }
    for (uint32_t i = 0; ret == 0 && i < pslShares->nItem; ++i) {
        ret = MarkOne(QLIBCSzListGet(pslShares, static_cast<int>(i)), szState);
    }
    if (!hold.Release()) {
        QLIB_LOGERR("File lock failed. [%s]", QORV_BKP_SHARE_WORKING_LIST);
        return -1;
    }
    return ret;
}
