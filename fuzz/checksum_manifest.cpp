// Fuzzes the manifest walk of the checksum verifier: any manifest text over
// a folder of a few files of each kind. Slashes in the input become '_' so
// that the names stay inside the folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checksum.h"

namespace
{

const std::string kFolder = "/tmp/fz";

void Put(const std::string &name, const std::string &content)
{
    FILE *fp = fopen((kFolder + "/" + name).c_str(), "we");
    if (!fp || fwrite(content.data(), 1, content.size(), fp) != content.size() || fclose(fp) != 0) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    mkdir(kFolder.c_str(), 0700);
    std::string image(200, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 7);
    }
    Put("zImage", image);
    Put("a", "abc");
    Put("e", "");
    symlink("zImage", (kFolder + "/l").c_str());
    mkfifo((kFolder + "/f").c_str(), 0600);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string manifest(reinterpret_cast<const char *>(data), size);
    for (char &c : manifest) {
        if (c == '/') {
            c = '_';
        }
    }
    Put("checksum.qorv", manifest);
    int code = QORVChecksumDirVerify(kFolder.c_str(), static_cast<int>(size & 1));
    switch (code) {
    case CHECKSUM_MATCH:
    case CHECKSUM_ERR_OPEN:
    case CHECKSUM_ERR_READ:
    case CHECKSUM_ERR_SEEK:
    case CHECKSUM_ERR_STAT:
    case CHECKSUM_ERR_NEGATIVE_OFFSET:
    case CHECKSUM_ERR_MISMATCH:
    case CHECKSUM_ERR_CKSUM:
        return 0;
    default:
        abort();
    }
}
