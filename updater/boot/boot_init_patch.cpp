// Decides which images of the boot table the patch replaces: those it
// carries, with the disk space each will take. A patch without a mandatory
// image cannot be installed; an optional image it lacks stays as it is.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "boot_internal.h"
#include "boot_patch.h"
#include "updater.h"

int QORVBootInitPatch()
{
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        UPDTPatchInfo &row = gPatchInfo[i];
        if (access(row.file, F_OK) == 0) {
            struct stat st;
            if (stat(row.file, &st) != 0) {
                syslog(LOG_ERR, "%s(%d): failed to stat file %s", __FILE_NAME__, __LINE__, row.file);
                return -1;
            }
            row.datalen = static_cast<uint32_t>(st.st_blocks * 512);
            row.fneedupdate = 1;
            continue;
        }
        row.fneedupdate = 0;
        if (row.mandatory) {
            UPDT_MAIN_LOG("Lake of %s for upgrade", row.file);
            return -1;
        }
        std::string szInstalled = std::string(SZD_BOOT_MOUNT) + "/" + row.file;
        struct stat st;
        if (stat(szInstalled.c_str(), &st) == 0) {
            row.datalen = static_cast<uint32_t>(st.st_blocks * 512);
        } else if (errno == ENOENT) {
            row.datalen = 0;
        } else {
            UPDT_MAIN_LOG("Failed to stat file %s", szInstalled.c_str());
            return -1;
        }
    }
    return 0;
}
