// Appends a section at the end of a file (created when missing) unless a
// section of that name exists. The file is appended to in place, after a
// line feed when its last line lacks one; a name planted in a folder others
// may write is never appended to but replaced by a new file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

namespace
{

// Opens the file to read and append, creating it when missing. A name
// planted in a folder others may write is reported as foreign, unopened.
FilePtr OpenForAppend(const char *szFile, qlibfile::Found *pFound)
{
    for (int round = 0; round < 2; ++round) {
        FilePtr fp = qlibfile::OpenExisting(szFile, O_RDWR | O_APPEND, "a+", pFound);
        if (*pFound != qlibfile::Found::kMissing) {
            return fp;
        }
        // Made exclusively, so a name planted meanwhile is judged again
        // rather than opened.
        int fd = open(szFile, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fp.reset(fdopen(fd, "a+"));
            if (!fp) {
                close(fd);
            }
            *pFound = fp ? qlibfile::Found::kOwn : qlibfile::Found::kError;
            return fp;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    *pFound = qlibfile::Found::kError;
    return nullptr;
}

} // namespace

int QLIBCFileAddSection(const char *szFile, const char *szSection, PQLIBSZHASH psh, const char *szFormat)
{
    if (!szFile || !szSection || !psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The section is appended in place: refuse before the first byte.
    if (qlibfile::RequireOneLine(szSection, "the section name") != 0 || qlibfile::RequireOneLinePairs(psh) != 0) {
        return -1;
    }
    qlibfile::Found found;
    FilePtr fp = OpenForAppend(szFile, &found);
    if (found == qlibfile::Found::kForeign) {
        // As on a new, empty file: a line feed, then the section.
        return qlibfile::ReplaceForeign(szFile, [&](FILE *fpNew) {
            return qlibfile::WriteText(fpNew, "\n") != 0 || QLIBCSzHashToFile(fpNew, szSection, psh, szFormat) != 0 ? -1
                                                                                                                    : 0;
        });
    }
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    bool bEndsWithNewline = false;
    {
        qlibfile::LineReader reader(fp.get());
        while (reader.Next()) {
            std::string_view line = reader.Text();
            if (QLIBCFileMatchSection(line.data(), static_cast<int>(line.size()), szSection) == 1) {
                return 0;
            }
        }
        if (reader.Failed()) {
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
        // An empty file counts as not ending with a line feed.
        bEndsWithNewline = reader.LastLineTerminated();
    }
    if (fseek(fp.get(), 0, SEEK_END) != 0 || (!bEndsWithNewline && qlibfile::WriteText(fp.get(), "\n") != 0)) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (QLIBCSzHashToFile(fp.get(), szSection, psh, szFormat) != 0 || qlibfile::FlushAndSync(fp.get()) != 0) {
        return -1;
    }
    return 1;
}
