// dmsetup for the snapshot-origin layer: an argument vector by full path,
// the table on its standard input, its output dropped.
#include "qorv_snaporigin_int.h"

#include "qlib_proc.h"
#include "qorv_snaporigin.h"

namespace snaporigin
{

bool Dmsetup(const std::vector<std::string> &args, const std::string &table, std::string &szCmd)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(SNAPSHOT_ORIGIN_DMSETUP));
    szCmd = SNAPSHOT_ORIGIN_DMSETUP;
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
        szCmd += " " + arg;
    }
    argv.push_back(nullptr);
    if (!table.empty()) {
        szCmd += " < [" + table.substr(0, table.size() - 1) + "]";
    }
    return QLIBCProcExecPipe(SNAPSHOT_ORIGIN_DMSETUP, argv.data(), table.data(), table.size(), nullptr, 0) == 0;
}

std::string Table(long long llSectors, const char *szUnder)
{
    return "0 " + std::to_string(llSectors) + " snapshot-origin " + szUnder + "\n";
}

} // namespace snaporigin
