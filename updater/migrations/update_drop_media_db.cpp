// Drops the media server's database so that the indexer builds it anew in
// this release's form. The database server runs only for the drop.
#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "updater.h"

int UpdateDropMediaDB()
{
    int ret = 0;
    if (MIGRPgsqlService("start") < 0) {
        QLIB_LOGERR("failed to start postgre database.");
        ret = -1;
    }
    // Fixed command lines: the database owner drops it, then the whole
    // index is queued again. Their failures change nothing further here.
    (void)UPDTExecute("su -l admin -c \"" SZF_PGSQL_DROPDB " mediaserver\"");
    (void)UPDTExecute(SZF_MEDIA_INDEXER " -R all");
    if (MIGRPgsqlService("stop") < 0) {
        QLIB_LOGERR("failed to stop postgre database.");
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdateDropMediaDB", ret);
    return ret;
}
