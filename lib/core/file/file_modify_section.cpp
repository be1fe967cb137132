// Rewrites a section file safely, replacing every section of a name by a
// new one (flags bit 0) or removing it. Comment lines of an old body are
// kept after the new pairs; lines before the first header never change.
//
// A replaced section keeps the order of the keys it held (each with its new
// value), and keys it did not hold follow in the hash's order: rewriting a
// section with the values it already has gives the same bytes, so repeated
// rewrites never shuffle a file.
#include <set>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

namespace
{

// The body of a matched section, gathered until the section ends.
struct OldBody {
    std::vector<std::string> keys;     // the keys of its pairs, in file order
    std::vector<std::string> comments; // its comment lines, as read
};

// Writes the replacement of one section: the header, the pairs of psh in
// the old body's key order and then the rest, then the old comments.
int WriteReplacement(qlibfile::SafeRewrite &rewrite, const char *szName, PQLIBSZHASH psh, const char *szFormat,
                     const OldBody &body)
{
    if (!szFormat) {
        szFormat = QLIB_KV_FORMAT;
    }
    if (QLIBCSzHashToFile(rewrite.Out(), szName, nullptr, szFormat) != 0) {
        return -1;
    }
    std::set<std::string> written;
    auto write = [&](const char *szKey) {
        const char *szValue = psh ? QLIBCSzHashGetValue(psh, szKey) : nullptr;
        if (!szValue || !written.insert(szKey).second) {
            return 0;
        }
        return rewrite.WritePair(szFormat, szKey, szValue);
    };
    for (const std::string &key : body.keys) {
        if (write(key.c_str()) != 0) {
            return -1;
        }
    }
    if (psh) {
        qlibfile::SzList keys(QLIBCSzListAlloc(1024));
        if (!keys.p || QLIBCSzHashEnumKey(psh, &keys.p) < 0) {
            return -1;
        }
        for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
            if (write(QLIBCSzListGet(keys.p, i)) != 0) {
                return -1;
            }
        }
    }
    for (const std::string &comment : body.comments) {
        if (rewrite.Write(comment) != 0) {
            return -1;
        }
    }
    return 0;
}

} // namespace

int QLIBCFileModifySection(const char *szFile, const char *szSection, const char *szNewName, PQLIBSZHASH psh, int flags,
                           const char *szFormat)
{
    if (!szFile || !szSection) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const bool bReplace = (flags & QLIB_SECTION_REPLACE) != 0;
    const char *szName = szNewName ? szNewName : szSection;
    if (bReplace &&
        (qlibfile::RequireOneLine(szName, "the section name") != 0 || qlibfile::RequireOneLinePairs(psh) != 0)) {
        return -1;
    }
    FilePtr fpOld(qlibfile::OpenForReading(szFile));
    if (!fpOld) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }

    bool bMatched = false;
    bool bInside = false;
    OldBody body;
    // The section that ends here goes out, replaced or (removed) not at all.
    auto endSection = [&]() {
        bInside = false;
        int ret = bReplace ? WriteReplacement(rewrite, szName, psh, szFormat, body) : 0;
        if (!bReplace) {
            for (const std::string &comment : body.comments) {
                ret = ret == 0 ? rewrite.Write(comment) : ret;
            }
        }
        body = OldBody();
        return ret;
    };
    qlibfile::LineReader reader(fpOld.get());
    while (reader.Next()) {
        // Headers are judged on the line as text, as the readers see it;
        // the line itself is copied byte for byte.
        std::string_view line = reader.Text();
        int cbLine = static_cast<int>(line.size());
        bool bHeader = QLIBCFileIsSectionLine(line.data(), cbLine);
        if (bInside && bHeader && endSection() != 0) {
            return -1;
        }
        if (QLIBCFileMatchSection(line.data(), cbLine, szSection) == 1) {
            bMatched = true;
            bInside = true;
            continue;
        }
        if (bInside) {
            if (!line.empty() && (line[0] == '#' || line[0] == ';')) {
                body.comments.emplace_back(reader.View());
            } else if (size_t eq = line.find('='); eq != std::string_view::npos) {
                std::string key = qlibfile::Trimmed(line.substr(0, eq));
                if (!key.empty()) {
                    body.keys.push_back(key);
                }
            }
            continue; // a pair or other line of the old body
        }
        if (rewrite.Write(reader.View()) != 0) {
            return -1;
        }
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    if (bInside && endSection() != 0) {
        return -1;
    }
    if (!bMatched) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0; // nothing to change: the file is left as it was
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}
