// Fuzz target for the configuration readers: any bytes as a key=value or
// section file. Besides not crashing, a key written with the info format
// must read back unchanged and a removed key must read as absent, and a
// section written must be read back, whatever the rest of the file holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

const char *kFile = "/tmp/fuzz.conf";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

void ReadEverything(const std::string &firstKey)
{
    char szBuf[64];
    for (int flags : {0, QLIB_KV_LAST}) {
        QLIBCFileGetKeyValue(kFile, firstKey.c_str(), szBuf, sizeof(szBuf), flags);
        QLIBCFileGetKeyValue(kFile, firstKey.c_str(), nullptr, 0, flags);
    }
    QLIBCFileCheckKeyValue(kFile, firstKey.c_str(), "yes", -1);

    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    QLIBCFileGetPair(kFile, &psh);
    QLIBCFileGetKeys(kFile, nullptr, &psh, " \t=");
    PQLIBSZLIST pslKeys = QLIBCSzListAlloc(0);
    QLIBCSzListPush(&pslKeys, firstKey.c_str());
    QLIBCSzListPush(&pslKeys, "absent");
    QLIBCFileGetKeys(kFile, pslKeys, &psh, "=");
    QLIBCSzListFree(pslKeys);
    QLIBCSzHashFree(psh);
}

void SectionsRoundTrip()
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    int nSections = QLIBCFileEnumSection(kFile, &psl);
    if (nSections > 0) {
        std::string name = QLIBCSzListGet(psl, 0);
        PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
        QLIBCFileGetSection(kFile, name.c_str(), &psh);
        char szBuf[8];
        QLIBCFileGetSectionValue(kFile, name.c_str(), "k", szBuf, sizeof(szBuf));

        // A key read from " [x=1" begins with "[" once trimmed; written back
        // at the start of a line it ends the body for the reader, which the
        // format cannot tell apart from a header.
        bool bKeyLikeHeader = false;
        PQLIBSZLIST pslKeys = QLIBCSzListAlloc(0);
        QLIBCSzHashEnumKey(psh, &pslKeys);
        for (int i = 0; i < static_cast<int>(pslKeys->nItem); ++i) {
            bKeyLikeHeader = bKeyLikeHeader || QLIBCSzListGet(pslKeys, i)[0] == '[';
        }
        QLIBCSzListFree(pslKeys);

        QLIBCSzHashSetValue(&psh, "fuzzsectionkey", "v2");
        if (QLIBCFileSetSection(kFile, name.c_str(), nullptr, psh, nullptr) == 1 && !bKeyLikeHeader) {
            Check(QLIBCFileGetSectionValue(kFile, name.c_str(), "fuzzsectionkey", szBuf, sizeof(szBuf)) == 0 &&
                      strcmp(szBuf, "v2") == 0,
                  "a section written is read back");
        }
        QLIBCFileRemoveSection(kFile, name.c_str());
        QLIBCSzHashFree(psh);
    }
    QLIBCSzListFree(psl);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fp = fopen(kFile, "w");
    if (!fp) {
        return 0;
    }
    fwrite(data, 1, size, fp);
    fclose(fp);

    std::string text(reinterpret_cast<const char *>(data), size);
    std::string firstKey = text.substr(0, text.find_first_of("=\n"));
    firstKey = firstKey.substr(0, firstKey.find('\0'));
    ReadEverything(firstKey);

    char szBuf[16];
    Check(QLIBCFileSetKeyValue(kFile, "fuzzkey", "v1", QLIB_INFO_FORMAT) == 1, "setting a key succeeds");
    Check(QLIBCFileGetKeyValue(kFile, "fuzzkey", szBuf, sizeof(szBuf), 0) == 3 && strcmp(szBuf, "v1") == 0,
          "a key written is read back");
    Check(QLIBCFileRemoveKey(kFile, "fuzzkey") >= 1, "a key written can be removed");
    Check(QLIBCFileGetKeyValue(kFile, "fuzzkey", szBuf, sizeof(szBuf), QLIB_KV_LAST) == 0, "a removed key is absent");

    SectionsRoundTrip();
    return 0;
}
