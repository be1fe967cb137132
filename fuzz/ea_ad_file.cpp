// Feeds any bytes as a "._" companion file whose name is taken from the
// input too. The check must accept exactly the AppleDouble files of an
// existing file, and must never follow a link in the companion's place.
#include <fcntl.h>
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
    if (size < 2) {
        return 0;
    }
    int mode = data[0];
    size_t cbName = data[1] % 16;
    if (cbName + 2 > size) {
        return 0;
    }
    std::string name;
    for (size_t i = 0; i < cbName; ++i) {
        char c = static_cast<char>(data[2 + i]);
        name += (c == '/' || c == '\0') ? '_' : c;
    }
    if (name == "." || name == "..") {
        return 0;
    }
    std::string content(reinterpret_cast<const char *>(data) + 2 + cbName, size - 2 - cbName);
    system("rm -rf /tmp/adf && mkdir -p /tmp/adf");
    std::string companion = "/tmp/adf/._" + name;
    if (mode & 1) {
        FILE *fp = fopen("/tmp/adf/target", "w");
        fwrite(content.data(), 1, content.size(), fp);
        fclose(fp);
        symlink("/tmp/adf/target", companion.c_str());
    } else {
        FILE *fp = fopen(companion.c_str(), "w");
        fwrite(content.data(), 1, content.size(), fp);
        fclose(fp);
    }
    bool named = !name.empty();
    if ((mode & 2) && named) {
        FILE *fp = fopen(("/tmp/adf/" + name).c_str(), "w");
        fclose(fp);
    }
    bool magic = content.size() >= 4 && memcmp(content.data(), "\x00\x05\x16\x07", 4) == 0;
    int ret = QORVEACheckADFile(companion.c_str());
    int want = (mode & 1) || !magic ? -3 : ((mode & 2) && named ? 0 : -4);
    Check(ret == want, "result");
    if (name.compare(0, 2, "._") != 0) {
        Check(QORVEACheckADFile(("/tmp/adf/" + name).c_str()) == -2, "a name without the prefix");
    }
    return 0;
}
