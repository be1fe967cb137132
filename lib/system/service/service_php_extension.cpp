// Switches one PHP extension on or off in the web server's extension list.
// Only the extension's own entry changes ("extension = name.so", commented
// out with ';' when off); the list is rewritten through a temporary file
// that gets the old file's owner and mode, since the web server must still
// read it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qlib_szlist.h"
#include "qorv_service.h"

namespace
{

// True when the line is the extension's entry: "extension" (a leading ';'
// counts as a blank) equals the extension name, both trimmed.
bool IsEntryOf(const char *szLine, const char *szExtension)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    if (!psl) {
        return false;
    }
    // The split may move the list: the guard takes whatever it ends with.
    bool blSplit = QLIBCStrSepPair(szLine, &psl) == 0;
    SzListPtr list(psl);
    if (!blSplit || psl->nItem != 2 || strcmp(QLIBCSzListGet(psl, 1), szExtension) != 0) {
        return false;
    }
    std::string key = QLIBCSzListGet(psl, 0);
    if (!key.empty() && key[0] == ';') {
        key[0] = ' ';
    }
    return QLIBCStrTrimSpace(key.data(), nullptr) >= 0 && strcmp(key.c_str(), "extension") == 0;
}

} // namespace

int QORVServicePHPExtension(const char *szExtension, int iEnable)
{
    if (!szExtension) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr in(fopen(QORV_PHP_EXTENSION_FILE, "re"));
    if (!in) {
        QLIB_ERR_SET(ERR_OPEN);
        QLIB_LOGERR("open %s failed (%s)", QORV_PHP_EXTENSION_FILE, strerror(errno));
        return -1;
    }
    struct stat st;
    if (fstat(fileno(in.get()), &st) != 0) {
        QLIB_ERR_SET(ERR_STAT);
        QLIB_LOGERR("open %s failed (%s)", QORV_PHP_EXTENSION_FILE, strerror(errno));
        return -1;
    }
    std::string tmpl = std::string(QORV_PHP_EXTENSION_FILE) + ".XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        QLIB_LOGERR("mkstemp %s failed (%s)", tmpl.c_str(), strerror(errno));
        return -1;
    }
    // The stream below owns the descriptor; the guard only removes the
    // temporary unless it was renamed over the list.
    TempFile tmp(tmpl, QORV_PHP_EXTENSION_FILE);
    FilePtr out(fdopen(fd, "w"));
    if (!out) {
        close(fd);
        QLIB_ERR_SET(ERR_OPEN);
        QLIB_LOGERR("fdopen failed (%s)", strerror(errno));
        return -1;
    }

    char *szLine = nullptr;
    size_t cbAlloc = 0;
    ssize_t cch;
    bool bWriteFailed = false;
    while (!bWriteFailed && (cch = getline(&szLine, &cbAlloc, in.get())) >= 0) {
        std::string text(szLine, static_cast<size_t>(cch));
        if (strstr(szLine, szExtension) && IsEntryOf(szLine, szExtension)) {
            text = std::string(iEnable ? "" : ";") + "extension = " + szExtension + "\n";
        }
        bWriteFailed = fwrite(text.data(), 1, text.size(), out.get()) != text.size();
    }
    free(szLine);
    if (bWriteFailed) {
        QLIB_ERR_SET(ERR_WRITE);
        QLIB_LOGERR("write file fail! (%s)", tmpl.c_str());
        return -1;
    }
    if (ferror(in.get())) {
        QLIB_ERR_SET(ERR_READ);
        QLIB_LOGERR("parse error! (%s)", QORV_PHP_EXTENSION_FILE);
        return -1;
    }
    bool bOk = fflush(out.get()) == 0 && fsync(fd) == 0 && fchown(fd, st.st_uid, st.st_gid) == 0 &&
               fchmod(fd, st.st_mode & 07777) == 0;
    if (fclose(out.release()) != 0 || !bOk) {
        QLIB_ERR_SET(ERR_WRITE);
        QLIB_LOGERR("write file fail! (%s)", tmpl.c_str());
        return -1;
    }
    if (rename(tmpl.c_str(), QORV_PHP_EXTENSION_FILE) != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        QLIB_LOGERR("rename error! (%s)", tmpl.c_str());
        return -1;
    }
    tmp.committed = true;
    return 0;
}
