// Asks the media indexer to make the thumbnails and video previews of the
// whole photo share again, in the form this release shows them: one
// request line in each of its two queues.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"

namespace
{

const char *const kPhotoLink = "/var/services/photo";
const char *const kQueues[] = {"/var/spool/thumb_create.queue", "/var/spool/flv_create.queue"};

} // namespace

int UpdateGenerateNewThumbnails()
{
    int ret = 0;
    char szTarget[1024] = {};
    ssize_t cb = readlink(kPhotoLink, szTarget, sizeof(szTarget) - 1);
    if (cb < 0) {
        if (errno == ENOENT) {
            QLIB_LOGERR("Not found %s, skip Generate New Thumbnails", kPhotoLink);
        } else {
            QLIB_LOGERR("Fail to readlink, err=%m");
            ret = -1;
        }
    } else {
        szTarget[cb] = '\0';
        const std::string line = std::string("R:") + szTarget + "\n";
        for (const char *szQueue : kQueues) {
            QLIB_LOGERR("Ready write [%s]", szQueue);
            // A queue that cannot be written is left for the indexer's own
            // walk; the other queue still gets its request.
            MIGRREWRITE result;
            (void)MIGRReplaceFile(szQueue, line, 0644, &result);
        }
    }
    QLIB_LOGERR("%s, err: %d", "UpdateGenerateNewThumbnails", ret);
    return ret;
}
