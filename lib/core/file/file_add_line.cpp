// Inserts a line before (or after) the first (or last) line of a file that
// matches a pattern, or at the top (or end) without a pattern. Appending at
// the end is done in place; every other insertion rewrites the file safely.
// The new line never runs into a last line that lacks its line feed. A file
// that does not exist is created with the line, and so is a name planted in
// a folder others may write, which is replaced rather than appended to.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

namespace
{

// Appends in place, after a line feed when the file's last byte is none.
int AppendInPlace(FilePtr fp, const struct stat &st, const std::string &line)
{
    char last = '\n';
    if (st.st_size > 0 && pread(fileno(fp.get()), &last, 1, st.st_size - 1) != 1) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    if (fseek(fp.get(), 0, SEEK_END) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if ((last != '\n' && qlibfile::WriteText(fp.get(), "\n") != 0) || qlibfile::WriteText(fp.get(), line) != 0 ||
        qlibfile::FlushAndSync(fp.get()) != 0) {
        return -1;
    }
    return qlibfile::CloseWritten(std::move(fp)) == 0 ? 1 : -1;
}

} // namespace

int QLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine, int flags)
{
    if (!szFile || !szLine || flags < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (qlibfile::RequireOneLine(szLine, "the new line") != 0) {
        return -1;
    }
    std::string line = std::string(szLine) + "\n";
    auto writeLine = [&line](FILE *fp) { return qlibfile::WriteText(fp, line); };
    qlibfile::Found found;
    FilePtr fpOld = qlibfile::OpenExisting(szFile, O_RDWR, "r+", &found);
    if (found == qlibfile::Found::kForeign) {
        // Nothing is appended to a name planted in a folder others may
        // write: it is replaced as though no file stood there.
        return qlibfile::ReplaceForeign(szFile, writeLine);
    }
    if (!fpOld) {
        // Only a file that does not exist is created.
        if (found != qlibfile::Found::kMissing) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        int nWritten = qlibfile::WriteMissing(szFile, writeLine);
        if (nWritten == -2) {
            // Another writer created it meanwhile: that counts as a failed
            // open, the insertion is not tried again on their file.
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        return nWritten;
    }
    struct stat st;
    if (qlibfile::CheckRewritable(fpOld.get(), &st) != 0) {
        return -1;
    }
    if (!szPattern && (flags & QLIB_LINE_AFTER)) {
        return AppendInPlace(std::move(fpOld), st, line);
    }

    long nTarget = 1;
    if (szPattern) {
        long nMatch = qlibfile::MatchingLineNumber(fpOld.get(), szPattern, flags);
        if (nMatch < 0) {
            return -1;
        }
        if (nMatch == 0) {
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return 0;
        }
        nTarget = nMatch + ((flags & QLIB_LINE_AFTER) ? 1 : 0);
        rewind(fpOld.get());
    }

    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }
    bool bWritten = false;
    long nLine = 1;
    qlibfile::LineReader reader(fpOld.get());
    for (; reader.Next(); ++nLine) {
        if (nLine == nTarget && rewrite.Write(line) != 0) {
            return -1;
        }
        bWritten = bWritten || nLine == nTarget;
        if (rewrite.Write(reader.View()) != 0) {
            return -1;
        }
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    if (!bWritten) {
        // Past the last line: at the end, on a line of its own.
        if ((reader.LastLineUnterminated() && rewrite.Write("\n") != 0) || rewrite.Write(line) != 0) {
            return -1;
        }
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}
