// Whether a domain list is due to be fetched again: a list older than five
// minutes, or one dated in the future (a clock that was set back), is.
#include <sys/stat.h>

#include <ctime>

#include "qorv_domainlist.h"

int QORVWinIsDomainListExpired(const char *szListPath)
{
    struct stat st {
    };
    if (!szListPath || stat(szListPath, &st) != 0) {
        return 1;
    }
    unsigned long age = static_cast<unsigned long>(time(nullptr) - st.st_mtime);
    return age > 300 ? 1 : 0;
}
