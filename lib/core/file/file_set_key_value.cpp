// Sets one key of a key=value file through the safe rewrite: the first line
// of the key is replaced (keeping its own key text), later ones are dropped,
// and a missing key is appended on a line of its own. A file that does not
// exist is created with the one line.
//
// The file is read whole and only the lines that hold the key's text are
// looked at; the lines between go out as they are, in runs, so a setting
// costs little more than copying the file.
#include <cstring>
#include <string>
#include <string_view>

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
    if (qlibfile::RequireOneLine(szKey, "the key") != 0 || qlibfile::RequireOneLine(szValue, "the value") != 0) {
        return -1;
    }

    FilePtr fpOld;
    int nOpened = qlibfile::OpenOrCreate(szFile, fpOld, [&](FILE *fp) {
        return qlibfile::WritePair(fp, szFormat, szKey, szValue) != 0 || qlibfile::FlushAndSync(fp) != 0 ? -1 : 0;
    });
    if (nOpened != 0) {
        return nOpened; // created with the line, or failed
    }

    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }
    std::string text;
    if (!qlibfile::ReadAll(fpOld.get(), rewrite.OldSize(), text)) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    bool bMatched = false;
    size_t cbCopied = 0; // the text before this went out already
    size_t posSearch = 0;
    size_t cchKey = strlen(szKey);
    while (posSearch < text.size()) {
        const void *pFound = memmem(text.data() + posSearch, text.size() - posSearch, szKey, cchKey);
        if (!pFound) {
            break;
        }
        size_t pos = static_cast<size_t>(static_cast<const char *>(pFound) - text.data());
        size_t lineStart = text.rfind('\n', pos);
        lineStart = lineStart == std::string::npos || lineStart < posSearch ? posSearch : lineStart + 1;
        size_t lineEnd = text.find('\n', pos);
        lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        posSearch = lineEnd;
        // The line as a C text: a NUL byte ends it.
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        std::string_view lineText = line.substr(0, strnlen(line.data(), line.size()));
        if (!qlibfile::LineHasKey(lineText, szKey)) {
            continue;
        }
        if (rewrite.Write(std::string_view(text).substr(cbCopied, lineStart - cbCopied)) != 0) {
            return -1;
        }
        cbCopied = lineEnd;
        if (bMatched) {
            continue; // later lines of the key are dropped
        }
        bMatched = true;
        if (rewrite.WritePair(szFormat, LineKeyText(lineText).c_str(), szValue) != 0) {
            return -1;
        }
    }
    if (rewrite.Write(std::string_view(text).substr(cbCopied)) != 0) {
        return -1;
    }
    if (!bMatched) {
        // A last line without its line feed must not run into the new one.
        if (!text.empty() && text.back() != '\n' && rewrite.Write("\n") != 0) {
            return -1;
        }
        if (rewrite.WritePair(szFormat, szKey, szValue) != 0) {
            return -1;
        }
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}
