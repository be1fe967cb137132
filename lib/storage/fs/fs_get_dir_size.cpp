// The size of a folder tree as du counts it, hard links each time they are
// met. The path reaches du as one argument of a vector, never as shell text.
#include <syslog.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "qorv_fs.h"
#include "../qorv_storage_int.h"

namespace {

constexpr size_t kLineSize = 4128;

}  // namespace

uint64_t QORVFSGetDirSize(const char *szPath)
{
    if (!szPath) {
        return 0;
    }
    std::string szOutput;
    if (storage::RunRead({"/usr/bin/du", "-slk", szPath}, szOutput) < 0 && szOutput.empty()) {
        syslog(LOG_ERR, "%s(%d)Cannot allocate memory for 'popen'", __func__, __LINE__);
        return 0;
    }
    std::string szLine = szOutput.substr(0, szOutput.find('\n')).substr(0, kLineSize - 1);
    if (szLine.empty()) {
        syslog(LOG_ERR, "%s(%d)failed to get string from popen(%s)", __func__, __LINE__, szPath);
        return 0;
    }
    if (!isdigit(static_cast<unsigned char>(szLine[0]))) {
        syslog(LOG_ERR, "%s(%d)failed to get size by popen(%s), maybe error occurred, result=%s", __func__, __LINE__,
               szPath, szLine.c_str());
        return 0;
    }
    return strtoull(szLine.c_str(), nullptr, 10) * 1024;
}
