// What the FTP family shares: settings keys, the line rules of its lists
// and the rewrite of the chroot list.
#include "qorv_ftp_int.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qlib_str.h"
#include "qorv_ftp.h"

// Returns 1 with the value, 0 when the reader found nothing, or -1 on failure; in both of the last
// two cases the value is set empty.
int FtpIInfoGet(const char *szKey, int cbBuf, std::string *pValue)
{
    std::vector<char> buf(static_cast<size_t>(cbBuf), '\0');
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, buf.data(), cbBuf, 0);
    pValue->assign(ret > 0 ? buf.data() : "");
    return ret < 0 ? -1 : (ret > 0 ? 1 : 0);
}

// Only the exact word "yes", in any case: "Yes" matches, "yes " and "y" do not.
bool FtpIIsYes(std::string_view value)
{
    return value.size() == 3 && strncasecmp(value.data(), "yes", 3) == 0;
}

// There is no end check: "12abc" gives 12, and "" or "abc" give 0. Values outside int are clamped,
// so "9999999999" gives INT_MAX where long is 64 bits.
int FtpIDecimal(const std::string &value)
{
    long n = strtol(value.c_str(), nullptr, 10);
    return n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : static_cast<int>(n));
}

// Reads one line of any length and strips only a trailing '\n' (a '\r' stays). It is false at end
// of file and on a read error alike, so callers check ferror. The buffer is freed on failure too,
// because getline may have allocated it.
bool FtpIReadLine(FILE *fp, std::string *pLine, bool *pblNewline)
{
    char *szLine = nullptr;
    size_t cbAlloc = 0;
    ssize_t cb = getline(&szLine, &cbAlloc, fp);
    if (cb < 0) {
        free(szLine);
        return false;
    }
    pLine->assign(szLine, static_cast<size_t>(cb));
    free(szLine);
    bool blNewline = !pLine->empty() && pLine->back() == '\n';
    if (blNewline) {
        pLine->pop_back();
    }
    if (pblNewline) {
        *pblNewline = blNewline;
    }
    return true;
}

// Nothing is trimmed: leading spaces stay part of the name. Empty lines and lines starting with
// '#' hold no name.
bool FtpIChrootName(std::string_view line, std::string *pName)
{
    // A name is text: a NUL byte ends it.
    line = line.substr(0, line.find('\0'));
    if (line.empty() || line[0] == '#') {
        return false;
    }
    pName->assign(line);
    return true;
}

bool FtpIDenyLineField(std::string_view line, std::string *pField)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    if (QLIBCStrTrimSpace(text.data(), nullptr) < 0) {
        return false;
    }
    std::string_view trimmed(text.data());
    if (trimmed.empty() || trimmed[0] == '#') {
        return false;
    }
    size_t first = trimmed.find(':');
    if (first == std::string_view::npos) {
        return false;
    }
    std::string_view field = trimmed.substr(first + 1);
    field = field.substr(0, field.find(':'));
    std::vector<char> fieldText(field.begin(), field.end());
    fieldText.push_back('\0');
    QLIBCStrTrimSpace(fieldText.data(), nullptr);
    pField->assign(fieldText.data());
    return true;
}

namespace
{

int WriteName(FILE *fp, const char *szName)
{
    if (fprintf(fp, "%s\n", szName) < 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

} // namespace

// Every kept old name is written, and keep is called for every name, before pslExtra is. A keep
// that removes names from pslExtra, as the add does, therefore decides what gets appended. The
// mode is the old list's, or 0644 when there is none.
int FtpIChrootRewrite(FILE *fpOld, const std::function<bool(const std::string &)> &keep, PQLIBSZLIST pslExtra)
{
    mode_t mode = 0644;
    if (fpOld) {
        struct stat st;
        if (fstat(fileno(fpOld), &st) != 0) {
            QLIB_ERR_SET(ERR_STAT);
            return -1;
        }
        mode = st.st_mode & 07777;
    }
    // The temporary sits beside the list, so the rename stays within one file system.
    char szTemplate[] = QORV_FTP_CHROOT_FILE ".XXXXXX";
    int fd = mkstemp(szTemplate);
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // The stream owns the descriptor; the guard removes the temporary
    // unless it was renamed over the list.
    TempFile tmp(szTemplate, QORV_FTP_CHROOT_FILE);
    FilePtr out(fdopen(fd, "w"));
    if (!out) {
        // When fdopen fails no stream owns the descriptor, so it is closed here.
        close(fd);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }

    if (fpOld) {
        std::string line, name;
        while (FtpIReadLine(fpOld, &line)) {
            if (FtpIChrootName(line, &name) && keep(name) && WriteName(out.get(), name.c_str()) < 0) {
                return -1;
            }
        }
        if (ferror(fpOld)) {
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
    }
    for (int i = 0; pslExtra && i < static_cast<int>(pslExtra->nItem); ++i) {
        if (WriteName(out.get(), QLIBCSzListGet(pslExtra, i)) < 0) {
            return -1;
        }
    }

    // Synced before the rename, so the new list is on disk before it replaces the old. fchmod is
    // needed because mkstemp creates the file 0600.
    if (fflush(out.get()) != 0 || fsync(fd) != 0 || fchmod(fd, mode) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (fclose(out.release()) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    // The rename swaps the list in one step: readers see either the old list or the new one.
    if (rename(tmp.path.c_str(), QORV_FTP_CHROOT_FILE) != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    tmp.committed = true;
    return 0;
}
