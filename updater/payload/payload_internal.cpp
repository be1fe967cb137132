// The name test of the payload staging.
#include "payload_internal.h"

#include <sys/stat.h>

bool PayloadNameExists(const std::string &szPath)
{
    struct stat st;
    return lstat(szPath.c_str(), &st) == 0;
}
