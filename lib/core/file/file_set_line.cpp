// Replaces or deletes the first (or last) line of a file that matches a
// pattern, through the safe rewrite. A file that does not exist is created
// with the new line.
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szNewLine, int flags)
{
    if (!szFile || !szPattern || flags < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (qlibfile::RequireOneLine(szNewLine, "the new line") != 0) {
        return -1;
    }
    FilePtr fpOld;
    int nOpened = qlibfile::OpenOrCreate(szFile, fpOld, [szNewLine](FILE *fp) {
        return szNewLine ? qlibfile::WriteText(fp, std::string(szNewLine) + "\n") : 0;
    });
    if (nOpened != 0) {
        return nOpened; // created with the line, or failed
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
