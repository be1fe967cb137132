// Feeds any bytes as a resource-fork stream or "._" companion and converts
// it both ways. Whatever the descriptors claim, the converted file must be
// the two-descriptor layout holding only bytes that lie inside the source,
// and a failed conversion must leave no target behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorv_ea.h"

namespace
{

// Aborts on a broken property so that the fuzzer keeps the input as a crash.
void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

// Reads four bytes at off as a big-endian value, so bytes 00 00 00 52 give 82; the caller must
// first make sure that off + 4 lies inside s.
uint32_t Be32(const std::string &s, size_t off)
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(s[off])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[off + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[off + 2])) << 8) |
           static_cast<unsigned char>(s[off + 3]);
}

// Returns the whole file read in 64 KiB chunks, or an empty string if it cannot be opened.
std::string ReadAll(const char *szPath)
{
    std::string out;
    FILE *fp = fopen(szPath, "rb");
    if (!fp) {
        return out;
    }
    char buf[65536];
    size_t cb;
    while ((cb = fread(buf, 1, sizeof(buf), fp)) > 0) {
        out.append(buf, cb);
    }
    fclose(fp);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte's low bit picks the direction, and the remaining bytes are the source.
    int mode = data[0] & 1 ? QORV_AD_IMPORT : QORV_AD_EXPORT;
    std::string content(reinterpret_cast<const char *>(data) + 1, size - 1);
    mkdir("/tmp/adx", 0755);
    // Removes the last run's target, so the existence check sees only what this conversion made.
    unlink("/tmp/adx/._out");
    FILE *fp = fopen("/tmp/adx/in", "wb");
    fwrite(content.data(), 1, content.size(), fp);
    fclose(fp);
    int ret = EACopyAdoubleV2("/tmp/adx/in", "/tmp/adx/._out", mode);
    struct stat st;
    // lstat also counts a link standing at the target path as present.
    bool exists = lstat("/tmp/adx/._out", &st) == 0;
    if (ret != 0) {
        Check(!exists, "a failed conversion left its target");
        return 0;
    }
    if (!exists) {
        return 0;
    }
    std::string out = ReadAll("/tmp/adx/._out");
    if (out == content) {
        return 0; // carried unchanged
    }
    // The fixed part holds 26 header bytes and two 12-byte descriptors, ending at 50. The 32 bytes
    // of Finder info then end at 82, where the fork begins.
    Check(out.size() >= 82, "converted file shorter than its fixed part");
    Check(Be32(out, 0) == QORV_AD_MAGIC && Be32(out, 4) == QORV_AD_VERSION2, "header");
    Check(out[24] == 0 && out[25] == 2, "two descriptors");
    Check(Be32(out, 26) == QORV_AD_ID_FINDER && Be32(out, 30) == 50 && Be32(out, 34) == 32, "Finder info entry");
    Check(Be32(out, 38) == QORV_AD_ID_RESOURCE && Be32(out, 42) == 82, "resource fork entry");
    uint32_t cbFork = Be32(out, 46);
    Check(out.size() == 82u + cbFork, "resource fork length");
    Check(cbFork <= content.size(), "resource fork larger than its source");
    if (cbFork > 0) {
        // The fork has to appear as one unbroken run somewhere in the source.
        Check(content.find(out.substr(82)) != std::string::npos, "resource fork not taken from the source");
    }
    return 0;
}
