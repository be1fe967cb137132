// The event log files are binary records in the byte order and alignment
// of the platform that wrote them. After a system migration from another
// platform they cannot be read, so they are cleared; on every other start
// they stay. Only facts known on both sides can clear them: with the old
// system's information missing, or a fact of either side unknown, the logs
// are kept, since this runs on every start of the services.
#include <unistd.h>

#include "migrations.h"
#include "qlib_err.h"
#include "qorv_log.h"
#include "qorv_sysfacts.h"

namespace
{

const char *const kOldRoot = "/.old_patch_info";
const char *const kOldInfo = "/.old_patch_info/qorvinfo.conf";
// Classes of the event log files, in the order they are cleared.
const int kLogClasses[] = {1, 2, 3, 5, 6, 8, 7};

// 1 when both byte orders are known and equal, 0 when known and different,
// -1 when either is unknown.
int IsSameEndian()
{
    int oldEndian = -1;
    int newEndian = -1;
    int same = -1;
    char szPlatform[32] = {};
    if (QORVSystemPlatformGet(kOldInfo, szPlatform, sizeof(szPlatform)) == 0) {
        oldEndian = QORVSystemEndianGet(kOldRoot, szPlatform);
        newEndian = QORVSystemEndianGet(nullptr, nullptr);
        if (oldEndian > 0 && newEndian > 0) {
            same = oldEndian == newEndian ? 1 : 0;
        }
    }
    QLIB_LOGERR("(%s) orginal endian: %d, new endian: %d", "IsSameEndian", oldEndian, newEndian);
    return same;
}

// As IsSameEndian for the database alignment.
int IsSameMaxAlign()
{
    char szPlatform[32] = {};
    if (QORVSystemPlatformGet(kOldInfo, szPlatform, sizeof(szPlatform)) != 0) {
        return -1;
    }
    int oldAlign = QORVSystemMaxAlignGet(kOldRoot, szPlatform);
    int newAlign = QORVSystemMaxAlignGet(nullptr, nullptr);
    QLIB_LOGERR("(%s) org alignment: %d(%s), new alignment: %d", "IsSameMaxAlign", oldAlign, szPlatform, newAlign);
    if (oldAlign <= 0 || newAlign <= 0) {
        return -1;
    }
    return oldAlign == newAlign ? 1 : 0;
}

} // namespace

int MigrateCheckQorvLog()
{
    int endian = IsSameEndian();
    int align = IsSameMaxAlign();
    if (endian == 1 && align == 1) {
        QLIB_LOGERR("[%s] Endian and Alignment of platforms are the same !! Preserve old syslog file.",
                    "MigrateCheckQorvLog");
        return 0;
    }
    if (endian != 0 && align != 0) {
        QLIB_LOGERR("[%s] Endian or Alignment of the old platform unknown, preserve old syslog file (endian: %d, "
                    "align: %d).",
                    "MigrateCheckQorvLog", endian, align);
        return 0;
    }
    QLIB_LOGERR("[%s] Endian or Alignment of platforms are not the same !! Clean old syslog file (endian: %d, "
                "align: %d).",
                "MigrateCheckQorvLog", endian, align);
    for (int iClass : kLogClasses) {
        char szPath[64] = {};
        if (QORVLogGet1(iClass, szPath, sizeof(szPath)) != 0) {
            QLIB_LOGERR("failed to found file path for [%d] ", iClass);
            continue;
        }
        (void)unlink(szPath);
        QLIB_LOGERR("unlink [%s]", szPath);
    }
    return 0;
}
