// Sets one key of a key=value file through the safe rewrite: the first line
// of the key is replaced (keeping its own key text), later ones are dropped,
// and a missing key is appended on a line of its own. A file that does not
// exist is created with the one line.
#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

namespace
{

// The key as the line writes it: up to the "=" after the key (blanks
// included), or the whole line without its line feed.
std::string LineKeyText(std::string_view line)
{
    size_t keyStart = line.find_first_not_of('=');
    size_t eq = keyStart == std::string_view::npos ? std::string_view::npos : line.find('=', keyStart);
    if (eq != std::string_view::npos) {
        return std::string(line.substr(0, eq));
    }
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    return std::string(line);
}

// Writes a file that does not exist; -2 when it appeared meanwhile.
int WriteNewFile(const char *szFile, const char *szKey, const char *szValue, const char *szFormat)
{
    qlibfile::FilePtr fp(qlibfile::CreateMissing(szFile));
    if (!fp) {
        if (errno == EEXIST) {
            return -2;
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (qlibfile::WritePair(fp.get(), szFormat, szKey, szValue) != 0 || qlibfile::FlushAndSync(fp.get()) != 0) {
        return -1;
    }
    if (fclose(fp.release()) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 1;
}

} // namespace

int QLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue, const char *szFormat)
{
    if (!szFile || !szKey || !szValue) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szFormat) {
        szFormat = QLIB_KV_FORMAT;
    }

    qlibfile::FilePtr fpOld(qlibfile::OpenForReading(szFile));
    if (!fpOld) {
        // Only a file that does not exist is written directly; one that
        // exists but cannot be read is left as it is.
        if (errno != ENOENT) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        int ret = WriteNewFile(szFile, szKey, szValue, szFormat);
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
    bool bMatched = false;
    qlibfile::LineReader reader(fpOld.get());
    while (reader.Next()) {
        if (!qlibfile::LineHasKey(reader.Text(), szKey)) {
            if (rewrite.Write(reader.View()) != 0) {
                return -1;
            }
            continue;
        }
        if (bMatched) {
            continue; // later lines of the key are dropped
        }
        bMatched = true;
        if (rewrite.WritePair(szFormat, LineKeyText(reader.Text()).c_str(), szValue) != 0) {
            return -1;
        }
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (!bMatched) {
        // A last line without its line feed must not run into the new one.
        if (reader.LastLineUnterminated() && rewrite.Write("\n") != 0) {
            return -1;
        }
        if (rewrite.WritePair(szFormat, szKey, szValue) != 0) {
            return -1;
        }
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}
