// Reads every key=value pair of a file into the caller's hash; a later line
// of a key wins. Comment lines and lines without a key are passed over.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"
#include "qlib_str.h"

int QLIBCFileGetPair(const char *szFile, PQLIBSZHASH *ppsh)
{
    if (!szFile || !ppsh || !*ppsh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(qlibfile::OpenForReading(szFile));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::SzList pair(QLIBCSzListAlloc(512));
    if (!pair.p) {
        return -1;
    }

    qlibfile::LineReader reader(fp.get());
    while (reader.Next()) {
        const char *szLine = reader.Line();
        if (szLine[0] == ';' || szLine[0] == '#') {
            continue;
        }
        QLIBCSzListReset(pair.p);
        // A line without "=" or with an empty key is no pair.
        if (QLIBCStrSepPair(szLine, &pair.p) < 0) {
            continue;
        }
        if (QLIBCSzHashSetValue(ppsh, QLIBCSzListGet(pair.p, 0), QLIBCSzListGet(pair.p, 1)) < 0) {
            return -1;
        }
    }
    return static_cast<int>((*ppsh)->nItem);
}
