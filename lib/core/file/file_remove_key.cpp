// Removes every line of a key from a key=value file through the safe
// rewrite. A file without the key is left untouched.
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileRemoveKey(const char *szFile, const char *szKey)
{
    if (!szFile || !szKey) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qlibfile::FilePtr fpOld(qlibfile::OpenForReading(szFile));
    if (!fpOld) {
        return -1; // the error record is left as it was
    }
    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }
    int nRemoved = 0;
    qlibfile::LineReader reader(fpOld.get());
    while (reader.Next()) {
        if (qlibfile::LineHasKey(reader.Text(), szKey)) {
            ++nRemoved;
        } else if (rewrite.Write(reader.View()) != 0) {
            return -1;
        }
    }
    if (nRemoved == 0) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return rewrite.Commit() == 0 ? nRemoved : -1;
}
