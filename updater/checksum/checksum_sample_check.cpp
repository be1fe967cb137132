// The spot check of one manifest entry: the sum of up to four bytes of the
// file at the offset the manifest records (field 4 less the size), or the
// fixed values of files without data. Symbolic links are not read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "checksum.h"
#include "qlib_fd.h"

int QORVChecksumSampleCheck(const char *szPath, int64_t *pllField4, int64_t *pllSum, uint32_t *pulSize)
{
    struct stat st;
    if (!szPath || !pllField4 || !pllSum || !pulSize || lstat(szPath, &st) != 0) {
        return CHECKSUM_ERR_STAT;
    }
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        *pllField4 = S_ISBLK(st.st_mode)   ? CHECKSUM_BLOCK_FIELD4
                     : S_ISCHR(st.st_mode) ? CHECKSUM_CHAR_FIELD4
                                           : CHECKSUM_FIFO_FIELD4;
        *pllSum = S_ISBLK(st.st_mode)   ? CHECKSUM_BLOCK_SUM
                  : S_ISCHR(st.st_mode) ? CHECKSUM_CHAR_SUM
                                        : CHECKSUM_FIFO_SUM;
        *pulSize = 0;
        return CHECKSUM_MATCH;
    }
    const int64_t llSize = st.st_size;
    if (llSize == 0) {
        *pllField4 = 0;
        *pllSum = CHECKSUM_EMPTY_SUM;
        *pulSize = 0;
        return CHECKSUM_MATCH;
    }
    // A negative field 4 asks for a spot at random.
    int64_t llOffset = *pllField4 < 0 ? random() % llSize : *pllField4 - llSize;
    if (llOffset < 0) {
        return CHECKSUM_ERR_NEGATIVE_OFFSET;
    }
    if (S_ISLNK(st.st_mode)) {
        *pllField4 = llOffset;
        *pllSum = llOffset;
        *pulSize = static_cast<uint32_t>(llSize);
        return CHECKSUM_MATCH;
    }
    FdGuard file(open(szPath, O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        return CHECKSUM_ERR_OPEN;
    }
    // Four bytes that would run past the end are taken four bytes earlier.
    int64_t llPos = llOffset;
    if (llOffset + 4 > llSize) {
        llPos = llOffset >= 4 ? llOffset - 4 : llSize >= 4 ? llSize - 4 : 0;
    }
    if (lseek(file.fd, static_cast<off_t>(llPos), SEEK_SET) < 0) {
        return CHECKSUM_ERR_SEEK;
    }
    unsigned char ab[4];
    size_t cbWant = llSize < 4 ? static_cast<size_t>(llSize) : sizeof(ab);
    if (read(file.fd, ab, cbWant) != static_cast<ssize_t>(cbWant)) {
        return CHECKSUM_ERR_READ;
    }
    int64_t llSum = 0;
    for (size_t i = 0; i < cbWant; ++i) {
        llSum += ab[i];
    }
    *pllField4 = llPos;
    *pllSum = llSum;
    *pulSize = static_cast<uint32_t>(llSize);
    return CHECKSUM_MATCH;
}
