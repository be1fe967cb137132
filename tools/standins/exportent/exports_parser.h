// The exports-file reader of the export-entry library stand-in: the file as
// exportfs reads it ("path [-defaults] client(options) ..." lines, "#"
// comments, a backslash before a line feed joining lines, quoted words and
// "\ooo" octal escapes), one entry per path and client. Header-only, so
// the library and the fuzz target share it.
//
// The reader never stops early: a word it cannot use is passed over and an
// option it does not know is ignored, since whoever rewrites the file from
// these entries would otherwise drop every export after it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qorv_nfs.h"

namespace exportent
{

// One entry: the fields of EXPORTENT, with owned texts.
struct Entry {
    std::string path;
    std::string host;
    int flags = 0;
    int anonuid = 65534;
    int anongid = 65534;
    std::vector<int> squids; // pairs (first, last)
    std::vector<int> sqgids;
    int fsid = 0;
    bool hasMountpoint = false;
    std::string mountpoint;
    int fslocmethod = FSLOC_NONE;
    std::string fslocdata;
    bool hasUuid = false;
    std::string uuid;
};

// exportfs's defaults: read-only, synchronous, root squashed, secure port,
// no subtree check.
inline Entry DefaultEntry()
{
    Entry e;
    e.flags = NFSEXP_READONLY | NFSEXP_ROOTSQUASH | NFSEXP_NOSUBTREECHECK;
    return e;
}

// Parses a decimal int; false unless the whole text is one.
inline bool ParseInt(const std::string &text, int *pValue)
{
    if (text.empty() || text.size() > 11) {
        return false;
    }
    char *pEnd = nullptr;
    long value = strtol(text.c_str(), &pEnd, 10);
    if (*pEnd != '\0' || value < -2147483648L || value > 2147483647L) {
        return false;
    }
    *pValue = static_cast<int>(value);
    return true;
}

// "a-b" or "a": one range into the pairs.
inline bool ParseRange(const std::string &text, std::vector<int> *pPairs)
{
    size_t dash = text.find('-', 1);
    int first = 0;
    int last = 0;
    if (dash == std::string::npos) {
        if (!ParseInt(text, &first)) {
            return false;
        }
        last = first;
    } else if (!ParseInt(text.substr(0, dash), &first) || !ParseInt(text.substr(dash + 1), &last)) {
        return false;
    }
    pPairs->push_back(first);
    pPairs->push_back(last);
    return true;
}

// Applies an option list "o1,o2,..." to an entry.
inline void ApplyOptions(const std::string &list, Entry *pEntry)
{
    std::vector<std::string> opts;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string::npos) {
            end = list.size();
        }
        opts.push_back(list.substr(pos, end - pos));
        pos = end + 1;
    }
    struct Flag {
        const char *szName;
        int set;
        int clear;
    };
    static const Flag rgFlags[] = {
        {"ro", NFSEXP_READONLY, 0},
        {"rw", 0, NFSEXP_READONLY},
        {"async", NFSEXP_ASYNC, 0},
        {"sync", 0, NFSEXP_ASYNC},
        {"nohide", NFSEXP_NOHIDE, 0},
        {"hide", 0, NFSEXP_NOHIDE},
        {"crossmnt", NFSEXP_CROSSMOUNT, 0},
        {"nocrossmnt", 0, NFSEXP_CROSSMOUNT},
        {"insecure", NFSEXP_INSECURE_PORT, 0},
        {"secure", 0, NFSEXP_INSECURE_PORT},
        {"root_squash", NFSEXP_ROOTSQUASH, 0},
        {"no_root_squash", 0, NFSEXP_ROOTSQUASH},
        {"all_squash", NFSEXP_ALLSQUASH, 0},
        {"no_all_squash", 0, NFSEXP_ALLSQUASH},
        {"subtree_check", 0, NFSEXP_NOSUBTREECHECK},
        {"no_subtree_check", NFSEXP_NOSUBTREECHECK, 0},
        {"insecure_locks", NFSEXP_NOAUTHNLM, 0},
        {"no_auth_nlm", NFSEXP_NOAUTHNLM, 0},
        {"secure_locks", 0, NFSEXP_NOAUTHNLM},
        {"auth_nlm", 0, NFSEXP_NOAUTHNLM},
        {"noacl", NFSEXP_NOACL, 0},
        {"no_acl", NFSEXP_NOACL, 0},
        {"acl", 0, NFSEXP_NOACL},
    };
    std::vector<int> *pRanges = nullptr; // a squash list goes on over the next commas
    for (const std::string &opt : opts) {
        if (pRanges) {
            if (ParseRange(opt, pRanges)) {
                continue;
            }
            pRanges = nullptr;
        }
        bool blFlag = false;
        for (const Flag &flag : rgFlags) {
            if (opt == flag.szName) {
                pEntry->flags = (pEntry->flags | flag.set) & ~flag.clear;
                blFlag = true;
                break;
            }
        }
        if (blFlag) {
            continue;
        }
        size_t eq = opt.find('=');
        std::string key = opt.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : opt.substr(eq + 1);
        int number = 0;
        if (key == "anonuid" && ParseInt(value, &number)) {
            pEntry->anonuid = number;
        } else if (key == "anongid" && ParseInt(value, &number)) {
            pEntry->anongid = number;
        } else if (key == "fsid" && eq != std::string::npos) {
            if (value == "root") {
                pEntry->fsid = 0;
                pEntry->flags |= NFSEXP_FSID;
            } else if (ParseInt(value, &number)) {
                pEntry->fsid = number;
                pEntry->flags |= NFSEXP_FSID;
            } else if (!value.empty()) {
                pEntry->hasUuid = true;
                pEntry->uuid = value;
            }
        } else if (key == "mountpoint" || key == "mp") {
            pEntry->hasMountpoint = true;
            pEntry->mountpoint = value;
        } else if (key == "refer" && !value.empty()) {
            pEntry->fslocmethod = FSLOC_REFER;
            pEntry->fslocdata = value;
        } else if (key == "replicas" && !value.empty()) {
            pEntry->fslocmethod = FSLOC_REPLICA;
            pEntry->fslocdata = value;
        } else if (key == "squash_uids" || key == "squash_gids") {
            std::vector<int> *pList = key == "squash_uids" ? &pEntry->squids : &pEntry->sqgids;
            pList->clear();
            if (value.empty() || ParseRange(value, pList)) {
                pRanges = pList;
            }
        }
        // Anything else (sec=, wdelay, pnfs ...) has no field here.
    }
}

// The words of one logical line: "#" outside quotes ends it; blanks and
// tabs separate words; double quotes group blanks into a word; a
// backslash and three octal digits stand for that byte in any word.
inline std::vector<std::string> SplitWords(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    bool blInWord = false;
    bool blQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (!blQuoted && c == '#') {
            break;
        }
        if (c == '"') {
            blQuoted = !blQuoted;
            blInWord = true;
            continue;
        }
        if (!blQuoted && (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')) {
            if (blInWord) {
                words.push_back(word);
                word.clear();
                blInWord = false;
            }
            continue;
        }
        if (c == '\\' && i + 3 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '3' && line[i + 2] >= '0' &&
            line[i + 2] <= '7' && line[i + 3] >= '0' && line[i + 3] <= '7') {
            c = static_cast<char>(((line[i + 1] - '0') << 6) | ((line[i + 2] - '0') << 3) | (line[i + 3] - '0'));
            i += 3;
        }
        word += c;
        blInWord = true;
    }
    if (blInWord) {
        words.push_back(word);
    }
    return words;
}

// Adds the entries of one logical line.
inline void AddLineEntries(const std::string &line, std::vector<Entry> *pEntries)
{
    std::vector<std::string> words = SplitWords(line);
    if (words.empty() || words[0].empty() || words[0].size() >= sizeof(EXPORTENT::e_path) ||
        words[0].find('\0') != std::string::npos) {
        return;
    }
    Entry defaults = DefaultEntry();
    defaults.path = words[0];
    size_t first = 1;
    if (words.size() > 1 && words[1].size() > 1 && words[1][0] == '-') {
        ApplyOptions(words[1].substr(1), &defaults);
        first = 2;
    }
    bool blClient = false;
    for (size_t i = first; i < words.size(); ++i) {
        const std::string &word = words[i];
        size_t open = word.find('(');
        Entry e = defaults;
        if (open == std::string::npos) {
            e.host = word;
        } else {
            size_t close = word.rfind(')');
            if (close == std::string::npos || close < open) {
                close = word.size();
            }
            e.host = word.substr(0, open);
            ApplyOptions(word.substr(open + 1, close - open - 1), &e);
        }
        // Options without a host are the world's, as exportfs reads them.
        if (e.host.empty()) {
            e.host.assign(1, '*'); // g++ 12 -O3 takes a literal assigned here for an overlapping copy
        }
        if (e.host.find('\0') != std::string::npos) {
            continue;
        }
        pEntries->push_back(std::move(e));
        blClient = true;
    }
    // A path without clients is exported to the world with the defaults.
    if (!blClient) {
        Entry e = defaults;
        e.host.assign(1, '*');
        pEntries->push_back(std::move(e));
    }
}

// The entries of a whole exports file, in file order.
inline std::vector<Entry> ParseExports(const std::string &text)
{
    std::vector<Entry> entries;
    std::string line;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const bool blLineFeed = end != std::string::npos;
        if (!blLineFeed) {
            end = text.size();
        }
        std::string segment = text.substr(pos, end - pos);
        pos = end + 1;
        if (blLineFeed && !segment.empty() && segment.back() == '\\') {
            segment.pop_back();
            line += segment;
            line += ' ';
            continue;
        }
        line += segment;
        AddLineEntries(line, &entries);
        line.clear();
    }
    if (!line.empty()) {
        AddLineEntries(line, &entries);
    }
    return entries;
}

} // namespace exportent
