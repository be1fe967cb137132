// Fuzz target for the version records: any bytes as a patch's "VERSION" and
// as an installed system's version file. Besides not crashing (or
// overflowing while turning texts into numbers), a record read back must be
// valid, and a comparison that passes must have a build at least as new.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "updater.h"
#include "version.h"

namespace
{

const char *kPatch = "/tmp/fuzzpatch";
const char *kRoot = "/tmp/fuzzroot";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

void Write(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *fp = fopen(path.c_str(), "w");
    Check(fp != nullptr, "cannot write the input file");
    if (size > 0) {
        Check(fwrite(data, 1, size, fp) == size, "short write of the input file");
    }
    Check(fclose(fp) == 0, "cannot close the input file");
}

int Expected(int major, int minor)
{
    long long ll = static_cast<long long>(major) * 100 + minor % 100;
    return ll > INT_MAX ? INT_MAX : ll < INT_MIN ? INT_MIN : static_cast<int>(ll);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every rejected file logs a line; keep the sandbox's syslog small.
    setlogmask(LOG_UPTO(LOG_EMERG));
    mkdir(kPatch, 0755);
    mkdir(kRoot, 0755);
    mkdir((std::string(kRoot) + "/etc.defaults").c_str(), 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The patch's file up to the first NUL (else the first half), the
    // installed system's after it, which also serves as its info file (its
    // "unique").
    const void *pNul = memchr(data, '\0', size);
    size_t cbPatch = pNul ? static_cast<size_t>(static_cast<const uint8_t *>(pNul) - data) : size / 2;
    size_t offSystem = pNul ? cbPatch + 1 : cbPatch;
    Write(std::string(kPatch) + "/VERSION", data, cbPatch);
    Write(std::string(kRoot) + "/etc.defaults/VERSION", data + offSystem, size - offSystem);
    Write(std::string(kRoot) + "/etc.defaults/qorvinfo.conf", data + offSystem, size - offSystem);

    PatchVersionInfo patch;
    SystemVersionInfo system;
    int codePatch = 0;
    int codeSystem = 0;
    int retPatch = UPDTGetPatchVersion(kPatch, &patch, &codePatch);
    int retSystem = UPDTGetSystemVersion(kRoot, &system, &codeSystem);
    Check(retPatch == 0 || codePatch == UPDT_ERR_PATCH_VERSION || codePatch == UPDT_ERR_PATCH_UNIQUE,
          "patch failure without its code");
    Check(retSystem == 0 || codeSystem == UPDT_ERR_SYSTEM_VERSION || codeSystem == UPDT_ERR_SYSTEM_UNIQUE,
          "system failure without its code");
    if (retPatch == 0) {
        Check(patch.build != 0 && patch.version > 99, "invalid patch record accepted");
        Check(patch.version == Expected(patch.major, patch.minor), "patch version not major * 100 + minor % 100");
        Check(memchr(patch.szUnique, '\0', sizeof(patch.szUnique)) != nullptr, "patch identifier not ended");
    }
    if (retSystem == 0) {
        Check(system.build != 0 && system.version > 99, "invalid system record accepted");
        Check(system.version == Expected(system.major, system.minor), "system version not major * 100 + minor % 100");
        Check(memchr(system.szUnique, '\0', sizeof(system.szUnique)) != nullptr, "system identifier not ended");
    }
    if (retPatch == 0 && retSystem == 0) {
        for (int fNetwork = 0; fNetwork < 2; ++fNetwork) {
            for (int fEqual = 0; fEqual < 2; ++fEqual) {
                int code = 0;
                if (UPDTCompareVersion(&system, &patch, fNetwork, fEqual, &code) == 0) {
                    Check(fEqual ? patch.build >= system.build : patch.build > system.build, "older build passed");
                    Check(system.major >= 2 && patch.major >= 2, "major release 1 passed");
                    Check(fNetwork || system.version >= 400, "release gate skipped");
                } else {
                    Check(code == UPDT_ERR_MAJOR || code == UPDT_ERR_RELEASE_GATE || code == UPDT_ERR_BUILD,
                          "comparison failure without its code");
                }
            }
        }
        unlink(SZF_UPDATE_LOG);
    }
    return 0;
}
