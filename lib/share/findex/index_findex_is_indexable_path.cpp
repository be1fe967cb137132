// Paths the file index may hold: on a data volume, and none of the index's
// own files, EA folders or Finder litter.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "qorv_findex.h"

int IndexFindexIsIndexablePath(const char *szPath)
{
    if (!szPath) {
        return 0;
    }
    int volume = 0;
    if (strncmp(szPath, "/volume", 7) != 0 || szPath[7] < '0' || szPath[7] > '9' ||
        sscanf(szPath, "/volume%d/", &volume) != 1) {
        return 0;
    }
    if (strlen(szPath) < (volume >= 10 ? 11u : 10u)) {
        return 0;
    }
    for (const char *szBad : {"/@eaDir", "/QORV@.fileindexdb", "/QORV@file_index_queue", "/.QORVPPSDB", "/.DS_Store"}) {
        if (strstr(szPath, szBad)) {
            return 0;
        }
    }
    return 1;
}
