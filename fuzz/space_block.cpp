// Fuzz target for the super-block reader: arbitrary bytes at byte 20480 of
// a stand-in disk. A block read must be whole: every text terminated
// within its field, the version 1 to 4, the array list within the bound
// and each array UUID no longer than its field.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qorv_spaceblock.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "space_block: %s\n", what);
        abort();
    }
}

void CheckText(const char *szField, size_t cbField, const char *what)
{
    Check(memchr(szField, '\0', cbField) != nullptr, what);
}

// The disk's port must be an internal bay for the reader to read it.
bool LayOut()
{
    mkdir("/etc.defaults", 0755);
    FILE *fp = fopen("/etc.defaults/qorvinfo.conf", "we");
    if (!fp) {
        return false;
    }
    fputs("internalportcfg=\"f\"\nusbportcfg=\"30\"\nesataportcfg=\"40\"\n", fp);
    return fclose(fp) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool blReady = LayOut();
    if (!blReady) {
        return 0;
    }
    int fd = open("/dev/sda", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 0;
    }
    bool ok = pwrite(fd, data, size, QORV_BLOCK_OFFSET) == static_cast<ssize_t>(size);
    close(fd);
    if (!ok) {
        return 0;
    }
    QORV_BLOCK *pBlock = QORVSpaceBlockAlloc();
    Check(pBlock != nullptr, "alloc");
    int ret = QORVSpaceDiskBlockGet("/dev/sda3", pBlock);
    Check(ret >= -1 && ret <= 1, "result");
    if (ret == 1) {
        Check(strcmp(pBlock->szMagic, QORV_BLOCK_MAGIC) == 0, "magic");
        Check(pBlock->nVersion >= 1 && pBlock->nVersion <= 4, "version");
        CheckText(pBlock->szReference, sizeof(pBlock->szReference), "szReference");
        CheckText(pBlock->szReuseSpaceId, sizeof(pBlock->szReuseSpaceId), "szReuseSpaceId");
        CheckText(pBlock->szDesc, sizeof(pBlock->szDesc), "szDesc");
        CheckText(pBlock->szVgPath, sizeof(pBlock->szVgPath), "szVgPath");
        CheckText(pBlock->szVgUuid, sizeof(pBlock->szVgUuid), "szVgUuid");
        Check(pBlock->pslRaidUuids->nItem <= QORV_BLOCK_MAX_RAIDS, "array count");
        for (uint32_t i = 0; i < pBlock->pslRaidUuids->nItem; ++i) {
            // A UUID that fills its field keeps all 64 characters: the writer
            // puts them back the same.
            Check(strlen(QLIBCSzListGet(pBlock->pslRaidUuids, static_cast<int>(i))) <= QORV_BLOCK_RAID_UUID_SIZE,
                  "array UUID");
        }
    }
    QORVSpaceBlockFree(pBlock);
    return 0;
}
