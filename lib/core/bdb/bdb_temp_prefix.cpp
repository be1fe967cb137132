// The temporary prefix a rebuild writes its parts under: the process's
// own, so two processes rebuilding at once never write into one file.
#include <unistd.h>

#include "qlib_bdb.h"

std::string QLIBCBdbTempPrefix(const char *szBase)
{
    return std::string(szBase) + "." + std::to_string(getpid());
}
