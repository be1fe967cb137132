// Shared readers of the RAID family. They take whatever the kernel or
// mdadm printed and never read past it; numbers that do not fit an int
// are clamped.
#include "qorv_raid_int.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_str.h"

namespace raid
{

// -1 means not found yet. LookUpMdpMajor reads "/proc/devices" only while this is negative, so a
// failed lookup is tried again on the next call.
int gnMdpMajor = -1;

namespace
{

// The leading decimal number of a text, as atoi() reads it, kept in range.
int LeadingInt(const char *szText)
{
    // strtoll skips leading blanks and takes a sign. Its saturated result is clamped, so
    // "99999999999" gives INT_MAX; text without digits gives 0.
    long long value = strtoll(szText, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool StartsWith(const char *szText, const char *szPrefix)
{
    // An empty prefix matches any text.
    return strncmp(szText, szPrefix, strlen(szPrefix)) == 0;
}

// Trims a text by the configuration readers' rule into a string.
bool Trimmed(const std::string &text, std::string &out)
{
    // The trimmer works in place on a writable NUL-terminated buffer. Its result is the length
    // kept from the buffer's start; a negative result is a failure.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    int cch = QLIBCStrTrimSpace(buf.data(), nullptr);
    if (cch < 0) {
        return false;
    }
    out.assign(buf.data(), static_cast<size_t>(cch));
    return true;
}

int LevelFromText(const std::string &szLevel)
{
    static const struct {
        const char *szName;
        int nBit;
    } levels[] = {
        {"raid5", RAID_LEVEL_RAID5},   {"raid1", RAID_LEVEL_RAID1}, {"raid0", RAID_LEVEL_RAID0},
        {"raid10", RAID_LEVEL_RAID10}, {"raid6", RAID_LEVEL_RAID6}, {"linear", RAID_LEVEL_LINEAR},
    };
    // Names are compared whole, so "raid10" never matches "raid1" and the table's order does not
    // matter.
    for (const auto &level : levels) {
        if (szLevel == level.szName) {
            return level.nBit;
        }
    }
    // A level the storage records have no bit for (multipath, raid4...)
    // is told apart from raid5, as for a running array.
    return 0;
}

} // namespace

int LevelBit(int nMdLevel)
{
    // Any number not listed (4, for instance) gives 0, which QORVRaidDecideStatus refuses as an
    // unknown level.
    switch (nMdLevel) {
    case 0:
        return RAID_LEVEL_RAID0;
    case 1:
        return RAID_LEVEL_RAID1;
    case 5:
        return RAID_LEVEL_RAID5;
    case 6:
        return RAID_LEVEL_RAID6;
    case 10:
        return RAID_LEVEL_RAID10;
    case -1:
        return RAID_LEVEL_LINEAR;
    default:
        return 0;
    }
}

int MdNumber(const char *szMdPath, int *pnNumber)
{
    // sscanf stops at the first non-digit, so "/dev/md3p1" gives 3. "/dev/md_d0" does not scan and
    // gives -1, as does a null path.
    return szMdPath && sscanf(szMdPath, "/dev/md%d", pnNumber) == 1 ? 0 : -1;
}

int MemberState(const char *szState, int nSlot)
{
    // The tests run in order, so "faulty,in_sync" gives faulty. A state without "spare" counts as
    // in sync; a spare with slot 2 is rebuilding, and with slot -1 it is a plain spare.
    if (strstr(szState, "faulty")) {
        return RAID_DISK_FAULTY;
    }
    if (strstr(szState, "error")) {
        return RAID_DISK_ERROR;
    }
    if (strstr(szState, "in_sync") || !strstr(szState, "spare")) {
        return RAID_DISK_IN_SYNC;
    }
    return nSlot >= 0 ? RAID_DISK_REBUILDING : RAID_DISK_SPARE;
}

int MemberSlot(const char *szLine, int *pnSlot)
{
    // On an empty line *pnSlot is left untouched.
    if (!szLine[0]) {
        return -1;
    }
    *pnSlot = strcmp(szLine, "none") == 0 ? -1 : LeadingInt(szLine);
    return 0;
}

int MdpMajor(const std::string &text)
{
    bool blBlock = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Only lines between "Block devices:" and "Character devices:" are looked at, so a
        // character device named "mdp" is skipped.
        if (StartsWith(line.c_str(), "Block devices:")) {
            blBlock = true;
            continue;
        }
        if (StartsWith(line.c_str(), "Character devices:")) {
            blBlock = false;
            continue;
        }
        if (!blBlock) {
            continue;
        }
        line = line.substr(0, line.find('#'));
        std::vector<std::string> words;
        size_t at = 0;
        while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
            size_t stop = line.find_first_of(" \t", at);
            words.push_back(line.substr(at, stop == std::string::npos ? std::string::npos : stop - at));
            at = stop;
        }
        // A first word of at most nine digits cannot overflow atoi: "254 mdp" gives 254.
        if (words.size() >= 2 && words[1] == "mdp" && words[0].find_first_not_of("0123456789") == std::string::npos &&
            words[0].size() <= 9) {
            return atoi(words[0].c_str());
        }
    }
    return -1;
}

int SuperblockLine(const char *szLine, RAID_SUPERBLOCK *pstSb)
{
    const char *szColon = strchr(szLine, ':');
    if (!szColon) {
        // Of the lines without a colon, only one starting with "this" is used: "this 3" sets role
        // 3. Any other such line is ignored.
        if (StartsWith(szLine, "this")) {
            std::string szVal;
            if (!Trimmed(szLine + 4, szVal)) {
                QLIB_LOGERR("Failed to trim val: '%s'.", szLine + 4);
                return -1;
            }
            pstSb->nRole = LeadingInt(szVal.c_str());
        }
        return 0;
    }
    std::string szKey, szVal;
    // The key ends at the first colon, so later colons stay in the value.
    std::string szRawKey(szLine, static_cast<size_t>(szColon - szLine));
    if (!Trimmed(szRawKey, szKey) || !Trimmed(szColon + 1, szVal)) {
        QLIB_LOGERR("Failed to trim key:'%s' or val: '%s'.", szRawKey.c_str(), szColon + 1);
        return -1;
    }
    if (szKey == "Version") {
        // "1.2" gives major 1 and minor 2; a version without a dot is refused.
        size_t dot = szVal.find('.');
        if (dot == std::string::npos) {
            QLIB_LOGERR("bad version format: '%s'.", szVal.c_str());
            return -1;
        }
        pstSb->nSbMajor = LeadingInt(szVal.c_str());
        pstSb->nSbMinor = LeadingInt(szVal.c_str() + dot + 1);
    } else if (szKey == "Array UUID" || szKey == "UUID") {
        // "6b8b4567:... (local to host box)": the remark and the blank
        // before it are not part of the UUID.
        size_t paren = szVal.find('(');
        if (paren != std::string::npos) {
            // The blank before '(' is dropped too: "ab:cd (local)" has '(' at 6, leaving "ab:cd".
            // A value starting with '(' leaves nothing.
            szVal.resize(paren > 0 ? paren - 1 : 0);
        }
        // A cut UUID would name another array.
        if (QLIBCCopyOut(pstSb->szUuid, sizeof(pstSb->szUuid), szVal) != 0) {
            QLIB_LOGERR("bad uuid format: '%s'.", szVal.c_str());
            return -1;
        }
    } else if (szKey == "Raid Devices") {
        pstSb->nRaidDisks = LeadingInt(szVal.c_str());
    } else if (szKey == "Raid Level") {
        pstSb->nLevel = LevelFromText(szVal);
    } else if (szKey == "Name" || szKey == "Preferred Minor") {
        // The number after the last colon is used: Name "box:3" gives "/dev/md3", and "5" with no
        // colon gives "/dev/md5".
        size_t colon = szVal.rfind(':');
        const char *szNumber = szVal.c_str() + (colon == std::string::npos ? 0 : colon + 1);
        (void)snprintf(pstSb->szMdDevice, sizeof(pstSb->szMdDevice), "/dev/md%d", LeadingInt(szNumber));
    } else if (szKey == "Device Role") {
        // "Active device 2" gives role 2 and "spare" gives -1; any other text is refused. Keys not
        // listed are ignored.
        if (StartsWith(szVal.c_str(), "Active device ")) {
            pstSb->nRole = LeadingInt(szVal.c_str() + strlen("Active device "));
        } else if (StartsWith(szVal.c_str(), "spare")) {
            pstSb->nRole = -1;
        } else {
            QLIB_LOGERR("bad device order format: '%s'.", szVal.c_str());
            return -1;
        }
    } else if (szKey == "Events") {
        pstSb->nEvents = LeadingInt(szVal.c_str());
    }
    return 0;
}

int SuperblockText(const std::string &text, RAID_SUPERBLOCK *pstSb)
{
    // Lines are taken as a 1024-byte line reader takes them: a longer line
    // comes in pieces of 1023 bytes.
    constexpr size_t kMaxLine = 1023;
    // A 2500-byte line is read as 1023, 1023 and 454 bytes. The newline is skipped only after the
    // last piece.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        size_t cch = (end == std::string::npos ? text.size() : end) - pos;
        bool blPiece = cch > kMaxLine;
        if (blPiece) {
            cch = kMaxLine;
        }
        std::string line = text.substr(pos, cch);
        pos += cch + (blPiece || end == std::string::npos ? 0 : 1);
        if (SuperblockLine(line.c_str(), pstSb) != 0) {
            return -1;
        }
    }
    // The result is 1 for any text, even one in which no key matched.
    return text.empty() ? 0 : 1;
}

} // namespace raid
