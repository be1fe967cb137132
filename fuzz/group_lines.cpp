// Feeds any bytes, as one stored group line, to the group line reader, and
// holds it against a plain model of the line form: four fields split at
// ':', a name, a gid that fits 32 bits as the appliance reads it, members
// split at ',' without "nobody" or empty names. A record that unpacks must
// refill itself from a line made of its own fields, and the name rule must
// agree with a model of its own.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_utf8.h"
#include "qorv_group.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

std::vector<std::string> Split(const std::string &text, char delim)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find(delim, pos);
        if (end == std::string::npos) {
            fields.push_back(text.substr(pos));
            return fields;
        }
        fields.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

// The appliance's 32-bit strtoul(): false for a conversion error.
bool ModelGid(const std::string &text, uint32_t *pGid)
{
    errno = 0;
    unsigned long long ull = strtoull(text.c_str(), nullptr, 10);
    if (errno != 0) {
        return false;
    }
    bool blNegative = text.find_first_not_of(" \t\n\v\f\r") != std::string::npos &&
                      text[text.find_first_not_of(" \t\n\v\f\r")] == '-';
    if (!blNegative) {
        if (ull > UINT32_MAX) {
            return false;
        }
        *pGid = static_cast<uint32_t>(ull);
        return true;
    }
    unsigned long long magnitude = 0 - ull; // strtoull("-n") is 2^64 - n
    if (magnitude > UINT32_MAX) {
        return false;
    }
    *pGid = static_cast<uint32_t>(0 - static_cast<uint32_t>(magnitude));
    return true;
}

int ModelNameIsValid(const std::string &name)
{
    if (name.empty()) {
        return 0;
    }
    int cch = QLIBCUnicodeUTF8StrCountChar(name.c_str());
    if (cch < 0 || cch > 15 || name.front() == '-' || name.front() == ' ' || name.back() == ' ') {
        return 0;
    }
    for (unsigned char c : name) {
        if (!(c >= 0x80 || isalnum(c) || c == '.' || c == '-' || c == '_' || c == ' ')) {
            return 0;
        }
    }
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string line(reinterpret_cast<const char *>(data), size);
    line = line.c_str(); // a stored line ends at its first NUL

    PQORVGROUP pGroup = nullptr;
    int ret = QORVGroupDBUnpack(line.c_str(), &pGroup);
    std::vector<std::string> fields = Split(line, ':');
    uint32_t gid = 0;
    bool blModel = fields.size() == 4 && !fields[0].empty() && ModelGid(fields[2], &gid);
    Check((ret == 0) == blModel, "the reader takes exactly the lines of the form");
    if (ret == 0) {
        Check(strcmp(pGroup->szName, fields[0].c_str()) == 0, "the name is the first field");
        Check(pGroup->gid == gid, "the gid is the third field");
        std::vector<std::string> members;
        for (const std::string &m : Split(fields[3], ',')) {
            if (!m.empty() && m != "nobody") {
                members.push_back(m);
            }
        }
        size_t i = 0;
        const char *pBegin = reinterpret_cast<const char *>(pGroup);
        for (char **psz = pGroup->rgszMember; *psz; ++psz, ++i) {
            Check(i < members.size() && members[i] == *psz, "the members are the fourth field's");
            Check(*psz > pBegin && *psz + strlen(*psz) < pBegin + pGroup->cbAlloc, "the members lie in the block");
        }
        Check(i == members.size(), "no member is lost");
        Check(pGroup->iType == AccountTypeOfName(fields[0].c_str()), "the kind is the name's");

        // The record refilled from a line of its own fields.
        std::string again = std::string(pGroup->szName) + ":x:" + std::to_string(pGroup->gid) + ":";
        for (size_t m = 0; m < members.size(); ++m) {
            again += (m ? "," : "") + members[m];
        }
        size_t cbBefore = pGroup->cbAlloc;
        Check(QORVGroupDBUnpack(again.c_str(), &pGroup) == 0, "a line of the record's fields unpacks");
        Check(pGroup->cbAlloc == cbBefore, "the same record fits its own block");
        Check(pGroup->gid == gid, "the gid survives the round");
    }
    QORVGroupFree(pGroup);

    Check(QORVGroupNameIsValid(line.c_str()) == ModelNameIsValid(line), "the name rule");
    return 0;
}
