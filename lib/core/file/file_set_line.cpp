// Replaces or deletes the first (or last) line of a file that matches a
// pattern, through the safe rewrite. A file that does not exist is created
// with the new line.
#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

namespace
{

// Writes a file that does not exist; -2 when it appeared meanwhile.
int WriteNewFile(const char *szFile, const char *szNewLine)
{
    qlibfile::FilePtr fp(qlibfile::CreateMissing(szFile));
    if (!fp) {
        if (errno == EEXIST) {
            return -2;
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (szNewLine && fprintf(fp.get(), "%s\n", szNewLine) < 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (fclose(fp.release()) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 1;
}

} // namespace

int QLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szNewLine, int flags)
{
    if (!szFile || !szPattern || flags < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qlibfile::FilePtr fpOld(qlibfile::OpenForReading(szFile));
    if (!fpOld) {
        // Only a file that does not exist is created; one that exists but
        // cannot be read is left as it is.
        if (errno != ENOENT) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        int ret = WriteNewFile(szFile, szNewLine);
        if (ret != -2) {
            return ret;
        }
        fpOld.reset(qlibfile::OpenForReading(szFile));
        if (!fpOld) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
    }
    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }

    // First pass: the number of the target line.
    long nTarget = qlibfile::MatchingLineNumber(fpOld.get(), szPattern, flags);
    if (nTarget < 0) {
        return -1;
    }
    if (nTarget == 0) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }

    rewind(fpOld.get());
    qlibfile::LineReader reader(fpOld.get());
    for (long nLine = 1; reader.Next(); ++nLine) {
        int ret = 0;
        if (nLine != nTarget) {
            ret = rewrite.Write(reader.View());
        } else if (szNewLine) {
            ret = rewrite.Write(std::string(szNewLine) + "\n");
        }
        if (ret != 0) {
            return -1;
        }
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}
