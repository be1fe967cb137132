// Feeds any bytes to the unpacker of stored share records, as a damaged
// database file would. A value is either refused or gives a record whose
// six strings all end inside its block; such a record packs back into the
// same value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorv_share.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    // The value as the database hands it out: a buffer of its own length.
    std::string value(reinterpret_cast<const char *>(data), size);
    void *pValue = malloc(size ? size : 1);
    memcpy(pValue, value.data(), size);
    PQORVSHARE pShare = nullptr;
    int ret = QORVShareDBUnPack(pValue, static_cast<int>(size), &pShare);
    if (ret == 0) {
        const char *pBase = reinterpret_cast<const char *>(pShare);
        const char *rgsz[] = {pShare->szName,         pShare->szComment,   pShare->szPath,
                              pShare->szInvalidUsers, pShare->szWriteList, pShare->szReadList};
        for (const char *sz : rgsz) {
            Check(sz >= pBase + sizeof(QORVSHARE) && sz < pBase + pShare->cbUsed, "a string inside the block");
            Check(strnlen(sz, static_cast<size_t>(pBase + pShare->cbUsed - sz)) <
                      static_cast<size_t>(pBase + pShare->cbUsed - sz),
                  "a string that ends inside the block");
        }
        int cbPacked = 0;
        void *pPacked = QORVShareDBPack(pShare, &cbPacked);
        Check(pPacked != nullptr, "an unpacked record packs");
        Check(cbPacked == static_cast<int>(size), "to the same length");
        Check(memcmp(static_cast<char *>(pPacked) + 4, value.data() + 4, size - 4) == 0, "to the same value");
        free(pPacked);
        // Unpacking again into the record's own buffer reuses it.
        Check(QORVShareDBUnPack(pValue, static_cast<int>(size), &pShare) == 0, "a value unpacks twice");
    }
    QORVShareFree(pShare);
    free(pValue);
    return 0;
}
