// Reads pairs split at the first of some separator characters into the
// caller's hash: every pair, or only the wanted keys (each from its first
// line), stopping as soon as every wanted key was found.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileGetKeys(const char *szFile, PQLIBSZLIST pslKeys, PQLIBSZHASH *ppsh, const char *szSep)
{
    if (!szFile || !ppsh || !*ppsh || !szSep) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qlibfile::SzList wanted(QLIBCSzListAlloc(512));
    if (!wanted.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (pslKeys && !QLIBCSzListOr(&wanted.p, pslKeys, 0)) {
        QLIB_LOGERR("QLIBCSzListOr() failed!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    bool bAll = wanted.p->nItem == 0;

    FilePtr fp(qlibfile::OpenForReading(szFile));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::LineReader reader(fp.get());
    while (reader.Next()) {
        std::string_view line = reader.Text();
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        // Empty fields in front of the key are skipped.
        size_t keyStart = line.find_first_not_of(szSep);
        if (keyStart == std::string_view::npos) {
            continue;
        }
        size_t keyEnd = line.find_first_of(szSep, keyStart);
        if (keyEnd == std::string_view::npos) {
            continue; // a key without a value
        }
        std::string key = qlibfile::Trimmed(line.substr(keyStart, keyEnd - keyStart));
        std::string value = qlibfile::Trimmed(line.substr(keyEnd + 1));

        if (bAll) {
            QLIBCSzHashSetValue(ppsh, key.c_str(), value.c_str());
            continue;
        }
        int idx = QLIBCSzListFind(wanted.p, key.c_str());
        if (idx < 0) {
            continue;
        }
        QLIBCSzHashSetValue(ppsh, key.c_str(), value.c_str());
        QLIBCSzListRemove(wanted.p, idx);
        if (wanted.p->nItem == 0) {
            break;
        }
    }
    return static_cast<int>((*ppsh)->nItem);
}
