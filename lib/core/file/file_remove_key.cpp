// Removes every line of a key from a key=value file through the safe
// rewrite. A file without the key is left untouched.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileRemoveKey(const char *szFile, const char *szKey)
{
    if (!szFile || !szKey) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return qlibfile::RemoveMatchingLines(
        szFile, [szKey](const qlibfile::LineReader &reader) { return qlibfile::LineHasKey(reader.Text(), szKey); });
}
