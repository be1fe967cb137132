// Writes many keys of a key=value file in one safe rewrite: keys of the set
// hash replace their first line or are appended, keys of the drop hash lose
// their first line. Keys found in the file are taken out of the hashes, so
// afterwards the set hash holds what was appended.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

namespace
{

enum LineFate { kCopied, kReplaced, kDropped };

// Moves one line of the old file to the new one: dropped, replaced by the
// new value of its key, or copied as read.
int QLIBILineKeyMoveHash2File(qlibfile::SafeRewrite &rewrite, std::string_view line, PQLIBSZHASH pshSet,
                              PQLIBSZHASH pshDrop, const char *szFormat, LineFate *pFate)
{
    *pFate = kCopied;
    std::string trimmed = qlibfile::Trimmed(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || trimmed[0] == '\n') {
        return rewrite.Write(line);
    }
    std::string key = qlibfile::Trimmed(std::string_view(trimmed).substr(0, trimmed.find('=')));
    if (pshDrop && QLIBCSzHashGetValue(pshDrop, key.c_str())) {
        if (!QLIBCSzHashRemoveKey(pshDrop, key.c_str())) {
            QLIB_LOGERR("QLIBCSzHashRemoveKey() szKey=%s", key.c_str());
            return -1;
        }
        *pFate = kDropped;
        return 0;
    }
    const char *szValue = QLIBCSzHashGetValue(pshSet, key.c_str());
    if (szValue) {
        if (rewrite.WritePair(szFormat, key.c_str(), szValue) != 0) {
            return -1;
        }
        if (!QLIBCSzHashRemoveKey(pshSet, key.c_str())) {
            QLIB_LOGERR("QLIBCSzHashRemoveKey() szKey=%s", key.c_str());
            return -1;
        }
        *pFate = kReplaced;
        return 0;
    }
    return rewrite.Write(line);
}

} // namespace

int QLIBCFileSetKeys(const char *szFile, PQLIBSZHASH pshSet, PQLIBSZHASH pshDrop, const char *szFormat)
{
    if (!szFile || !pshSet) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szFormat) {
        szFormat = QLIB_KV_FORMAT;
    }
    if (qlibfile::RequireOneLinePairs(pshSet) != 0) {
        return -1;
    }
    qlibfile::Found found;
    FilePtr fpOld = qlibfile::OpenExisting(szFile, O_RDONLY, "r", &found);
    // Only a file that does not exist starts empty, and a name planted in a
    // folder others may write, which is replaced unread; one that cannot be
    // read is not replaced by the new keys alone.
    if (!fpOld && found != qlibfile::Found::kMissing && found != qlibfile::Found::kForeign) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }
    if (found == qlibfile::Found::kForeign) {
        rewrite.ReplacesForeign();
    }

    int nChanged = 0;
    bool bUnterminated = false;
    if (fpOld) {
        qlibfile::LineReader reader(fpOld.get());
        while (reader.Next()) {
            LineFate fate;
            if (QLIBILineKeyMoveHash2File(rewrite, reader.View(), pshSet, pshDrop, szFormat, &fate) != 0) {
                QLIB_LOGERR("QLIBILineKeyMoveHash2File() failed! szBuf=%s, szFormat=%s", reader.Line(), szFormat);
                return -1;
            }
            if (fate != kCopied) {
                ++nChanged;
            }
            bUnterminated = fate == kCopied && !reader.View().ends_with('\n');
        }
        if (reader.Failed()) {
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
    }

    qlibfile::SzList keys(QLIBCSzListAlloc(1024));
    if (!keys.p || QLIBCSzHashEnumKey(pshSet, &keys.p) < 0) {
        QLIB_LOGERR("QLIBCSzHashEnumKey() failed!");
        return -1;
    }
    for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, i);
        if (!szKey || szKey[0] == '\0') {
            continue;
        }
        // A last line without its line feed must not run into the new one.
        if (bUnterminated && rewrite.Write("\n") != 0) {
            return -1;
        }
        bUnterminated = false;
        if (rewrite.WritePair(szFormat, szKey, QLIBCSzHashGetValue(pshSet, szKey)) != 0) {
            return -1;
        }
        ++nChanged;
    }
    return rewrite.Commit() == 0 ? nChanged : -1;
}
