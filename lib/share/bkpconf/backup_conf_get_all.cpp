// Reads every set of one kind: the file's sections in order, each built into
// a record of the kind from its pairs. A header whose name cannot be taken
// drops that section's pairs; lines before the first header are ignored.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qorv_bkpconf.h"
#include "qorv_bkpconf_int.h"
#include "qorv_share.h"

namespace
{

// Any type other than net or local is built as an S3 record.
void *AllocOne(int type, const char *szName, PQLIBSZHASH psh)
{
    switch (type) {
    case QORV_BKP_TYPE_NET:
        return QORVNetBkpConfAlloc(szName, psh);
    case QORV_BKP_TYPE_LOCAL:
        return QORVLocalBkpConfAlloc(szName, psh);
    default:
        return QORVNetBkpS3ConfAlloc(szName, psh);
    }
}

// The allocator's name for log messages, chosen by the same mapping as AllocOne.
const char *AllocName(int type)
{
    switch (type) {
    case QORV_BKP_TYPE_NET:
        return "QORVNetBkpConfAlloc()";
    case QORV_BKP_TYPE_LOCAL:
        return "QORVLocalBkpConfAlloc()";
    default:
        return "QORVNetBkpS3ConfAlloc()";
    }
}

// Collects records while the file is read: array has cBkpset slots, iCount of them filled, and
// curName is the section being read ("" when it gets no record).
struct Reader {
    int type = 0;
    int cBkpset = 0;
    void **array = nullptr;
    int iCount = 0;
    std::string curName;

    // Builds the finished section's record into the next slot.
    bool Finish(PQLIBSZHASH psh)
    {
        // cBkpset comes from an earlier, separate read of the file, so this check stops a file
        // that has gained headers since then from writing past the array.
        if (iCount >= cBkpset) {
            QLIB_LOGERR("iCount [%d] >= cBkpset [%d].", iCount, cBkpset);
            return false;
        }
        // Nothing was named yet: lines before the first header, or a header whose name did not
        // parse. No slot is used.
        if (curName.empty()) {
            return true;
        }
        void *rec = AllocOne(type, curName.c_str(), psh);
        if (!rec) {
            QLIB_LOGERR("%s failed!! szCurSetName=[%s], idx=[%d], errno=[0x%04X]", AllocName(type), curName.c_str(),
                        iCount, QLIBCErrGet());
            return false;
        }
        array[iCount++] = rec;
        return true;
    }
};

} // namespace

// Returns the number of records and sets *out to their array, or to null when there are none; -1
// on failure.
int QORVBackupConfGetAll(void ***out, int type)
{
    if (!out) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *out = nullptr;
    const char *szFile = bkpconf::ConfPath(type);
    if (!szFile) {
        return -1;
    }
    int cBkpset = QORVBackupConfSectionCount(szFile);
    if (cBkpset < 0) {
        QLIB_LOGERR("QORVBackupConfSectionCount() failed!! errno=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    if (cBkpset == 0) {
        return 0;
    }
    Reader r;
    r.type = type;
    r.cBkpset = cBkpset;
    r.array = static_cast<void **>(calloc(static_cast<size_t>(cBkpset), sizeof(void *)));
    std::unique_ptr<QLIBSZLIST, void (*)(PQLIBSZLIST)> list(QLIBCSzListAlloc(512), QLIBCSzListFree);
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    // Frees whatever psh holds at exit, since the calls that take &psh can change the pointer.
    std::unique_ptr<PQLIBSZHASH, void (*)(PQLIBSZHASH *)> hashGuard(&psh,
                                                                    [](PQLIBSZHASH *pp) { QLIBCSzHashFree(*pp); });
    // Frees the records made so far. The array is freed here only when iCount is below 1, the case
    // where QORVBackupConfFreeAll returns at once.
    auto fail = [&]() {
        QORVBackupConfFreeAll(r.array, r.iCount, type);
        if (r.iCount < 1) {
            free(r.array);
        }
        return -1;
    };
    if (!r.array || !list || !psh) {
        QLIB_LOGERR("out of memory!!");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return fail();
    }
    FilePtr fp(fopen(szFile, "re"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return fail();
    }
    struct LineBuf {
        char *p = nullptr;
        size_t cb = 0;
        ~LineBuf() { free(p); }
    } buf;
    ssize_t cbLine;
    bool ok = true;
    while ((cbLine = getline(&buf.p, &buf.cb, fp.get())) >= 0) {
        char *szLine = buf.p;
        // A header ends the previous section: its record is built, then the name and pairs are
        // cleared so the new section starts empty.
        if (QLIBCFileIsSectionLine(szLine, static_cast<int>(cbLine)) > 0) {
            if (!r.Finish(psh)) {
                ok = false;
                break;
            }
            char szName[QORV_BKP_SET_NAME_MAX + 1] = {};
            r.curName.clear();
            QLIBCSzHashClear(psh);
            // A header that does not parse leaves curName empty, so that section's pairs are
            // skipped until the next header.
            if (QORVShareParseSectionName(szLine, szName, sizeof(szName)) < 0) {
                QLIB_LOGERR("Failed to parse section name[%s], errno=[0x%04X]", szLine, QLIBCErrGet());
                continue;
            }
            r.curName = szName;
            continue;
        }
        if (r.curName.empty()) {
            continue;
        }
        if (QLIBCStrTrimSpace(szLine, nullptr) < 0) {
            QLIB_LOGERR("QLIBCStrTrimSpace() failed! szInput[%s], errno=[0x%04X]", szLine, QLIBCErrGet());
            ok = false;
            break;
        }
        if (!*szLine) {
            continue;
        }
        // The list is handed over as a raw pointer for the call that takes &psl, then taken back,
        // so the guard owns whatever pointer the call left there.
        QLIBCSzListReset(list.get());
        PQLIBSZLIST psl = list.release();
        int rc = QLIBCStrSepPair(szLine, &psl);
        list.reset(psl);
        // A line without both a key and a value is logged and skipped; it does not fail the read.
        if (rc < 0 || QLIBCSzListGet(psl, 0) == nullptr || QLIBCSzListGet(psl, 1) == nullptr) {
            QLIB_LOGERR("QLIBCStrSepPair [%s] failed!! errno=[0x%04X]", szLine, QLIBCErrGet());
            continue;
        }
        if (QLIBCSzHashSetValue(&psh, QLIBCSzListGet(psl, 0), QLIBCSzListGet(psl, 1)) < 0) {
            QLIB_LOGERR("QLIBCSzHashSetValue() failed. errno=[0x%04X]", QLIBCErrGet());
            ok = false;
            break;
        }
    }
    // The last section has no header after it, so its record is built here. An early stop in the
    // loop fails the whole read.
    if (!ok || !r.Finish(psh)) {
        return fail();
    }
    *out = r.array;
    // When every section went unnamed, the array is freed and 0 is returned with *out null.
    if (r.iCount == 0) {
        free(r.array);
        *out = nullptr;
    }
    return r.iCount;
}
