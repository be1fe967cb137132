// The size of a folder tree as du counts it, hard links each time they are
// met. The path reaches du as one argument of a vector, never as shell text.

#include <cctype>
#include <cstdlib>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_fs.h"

namespace
{

constexpr size_t kLineSize = 4128;

} // namespace

uint64_t QORVFSGetDirSize(const char *szPath)
{
    if (!szPath) {
        return 0;
    }
    std::string szOutput;
    if (storage::RunRead({"/usr/bin/du", "-slk", szPath}, szOutput) < 0 && szOutput.empty()) {
        QLIB_LOGERR("Cannot allocate memory for 'popen'");
        return 0;
    }
    std::string szLine = szOutput.substr(0, szOutput.find('\n')).substr(0, kLineSize - 1);
    if (szLine.empty()) {
        QLIB_LOGERR("failed to get string from popen(%s)", szPath);
        return 0;
    }
    if (!isdigit(static_cast<unsigned char>(szLine[0]))) {
        QLIB_LOGERR("failed to get size by popen(%s), maybe error occurred, result=%s", szPath, szLine.c_str());
        return 0;
    }
    return strtoull(szLine.c_str(), nullptr, 10) * 1024;
}
