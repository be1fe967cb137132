// Helpers of the LVM family: the tools run from argument vectors, and the
// readers of the lines they print. The readers never trust a line: a field
// that does not fit its record makes the line unreadable instead of being
// cut, since a cut name would name another group or volume.
#include "qorv_lvm_int.h"

#include <cstdlib>
#include <cstring>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_proc.h"

namespace lvm
{

// Arguments are joined with single spaces and are not quoted, so {"/sbin/lvm", "pvscan"} gives
// "/sbin/lvm pvscan". The text is only used for log lines.
std::string CommandText(const std::vector<std::string> &argv)
{
    std::string text;
    for (const std::string &arg : argv) {
        if (!text.empty()) {
            text += ' ';
        }
        text += arg;
    }
    return text;
}

int Run(const std::vector<std::string> &argv)
{
    // There are five slots because QLIBCProcExec takes five arguments. The array is
    // zero-initialised, so the slots argv does not fill are null pointers.
    const char *rgsz[5] = {};
    // An empty argv, or one with more than five entries, returns -1 without running anything. For
    // example, {LVM_DMSETUP, "remove", name} uses three slots.
    if (argv.empty() || argv.size() > 5) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (size_t i = 0; i < argv.size(); ++i) {
        // These pointers point into the strings of argv. They stay valid because argv is neither
        // changed nor destroyed before QLIBCProcExec returns.
        rgsz[i] = argv[i].c_str();
    }
    return QLIBCProcExec(rgsz[0], rgsz[1], rgsz[2], rgsz[3], rgsz[4]);
}

int RunRead(const std::vector<std::string> &argv, std::string &output)
{
    // Only a negative result (the tool could not run) sets ERR_EXEC. A nonzero exit code is passed
    // back without setting any error.
    int ret = storage::RunRead(argv, output);
    if (ret < 0) {
        QLIB_ERR_SET(ERR_EXEC);
    }
    return ret;
}

bool RunStep(const std::vector<std::string> &argv)
{
    if (Run(argv) == 0) {
        return true;
    }
    QLIB_LOGERR("Failed to %s", CommandText(argv).c_str());
    return false;
}

std::vector<std::string> Lines(const std::string &output)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    // A final newline adds no empty line at the end. For "a\n\nb\n": end=1 gives "a" and pos=2;
    // end=2 gives "" and pos=3; end=4 gives "b" and pos=5, which equals the size, so the loop
    // ends.
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) {
            end = output.size();
        }
        lines.push_back(output.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string Trimmed(const std::string &line)
{
    const char *szBlanks = " \t\r\n";
    size_t first = line.find_first_not_of(szBlanks);
    // A line made only of blanks, or an empty line, gives an empty string.
    if (first == std::string::npos) {
        return std::string();
    }
    size_t last = line.find_last_not_of(szBlanks);
    return line.substr(first, last - first + 1);
}

namespace
{

// The non-empty fields of a line split at any of szDelims.
std::vector<std::string> Tokens(const std::string &line, const char *szDelims)
{
    std::vector<std::string> tokens;
    // A run of delimiters counts as one, and delimiters at either end are skipped. For example, "
    // vg1|abc|10B" gives "vg1", "abc" and "10B". Because an empty field disappears, the fields
    // after it shift one place to the left.
    size_t pos = line.find_first_not_of(szDelims);
    while (pos != std::string::npos) {
        size_t end = line.find_first_of(szDelims, pos);
        tokens.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : line.find_first_not_of(szDelims, end);
    }
    return tokens;
}

// The fields of a line split at every separator, empty ones kept.
std::vector<std::string> Fields(const std::string &line, char separator)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    while (true) {
        // For "a||b" this gives "a", "" and "b". An empty line gives one empty field, so the
        // result always has at least one entry.
        size_t end = line.find(separator, pos);
        fields.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) {
            return fields;
        }
        pos = end + 1;
    }
}

// A decimal byte count, optionally followed by "B"; false for anything
// else, and for a count beyond 64 bits.
bool ByteCount(const std::string &text, uint64_t &ullValue)
{
    size_t cchDigits = 0;
    while (cchDigits < text.size() && text[cchDigits] >= '0' && text[cchDigits] <= '9') {
        ++cchDigits;
    }
    // At most 20 digits are accepted, since UINT64_MAX has 20. The only suffix allowed is exactly
    // "B", so "1.5" and "12KB" fail.
    if (cchDigits == 0 || cchDigits > 20 || (cchDigits != text.size() && text.substr(cchDigits) != "B")) {
        return false;
    }
    uint64_t ull = 0;
    for (size_t i = 0; i < cchDigits; ++i) {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // ull*10+digit fits in 64 bits exactly when ull <= (UINT64_MAX-digit)/10. So
        // "18446744073709551615" passes, while "18446744073709551616" fails at its last digit.
        if (ull > (UINT64_MAX - digit) / 10) {
            return false;
        }
        ull = ull * 10 + digit;
    }
    ullValue = ull;
    return true;
}

} // namespace

bool ParseVgsLine(const std::string &line, VgsLine &out)
{
    std::vector<std::string> tokens = Tokens(line, " |\n");
    if (tokens.size() < 5) {
        return false;
    }
    out.name = tokens[0];
    out.uuid = tokens[1];
    // The 5 is the length of "/dev/". Each check uses strict <, which leaves room for the
    // terminating null in the record field.
    return out.name.size() < LVM_VG_NAME_SIZE && 5 + out.name.size() < LVM_VG_PATH_SIZE &&
           out.uuid.size() < LVM_UUID_SIZE && ByteCount(tokens[2], out.ullSize) && ByteCount(tokens[3], out.ullFree) &&
           ByteCount(tokens[4], out.ullExtentSize);
}

bool ParseVgsLvLine(const std::string &line, const char *szVgPath, VgsLvLine &out)
{
    std::vector<std::string> tokens = Tokens(line, " |\n");
    if (tokens.size() < 3) {
        return false;
    }
    out.name = tokens[0];
    out.uuid = tokens[1];
    // The 1 is the "/" between the group path and the volume name.
    return out.name.size() < LVM_LV_NAME_SIZE && strlen(szVgPath) + 1 + out.name.size() < LVM_LV_PATH_SIZE &&
           out.uuid.size() < LVM_UUID_SIZE && ByteCount(tokens[2], out.ullSize);
}

bool ParsePvsLine(const std::string &line, LVM_PV_SB &out)
{
    memset(&out, 0, sizeof(out));
    std::vector<std::string> fields = Fields(Trimmed(line), '|');
    // Fields never returns an empty vector, so fields[0] always exists. The later fields default
    // to empty strings.
    std::string szPvName = fields[0];
    std::string szVgName = fields.size() > 1 ? fields[1] : std::string();
    std::string szVgUuid = fields.size() > 2 ? fields[2] : std::string();
    std::string szPvCount = fields.size() > 3 ? fields[3] : std::string();
    if (szPvName.empty() || QLIBCCopyOut(out.szPvName, sizeof(out.szPvName), szPvName) != 0 ||
        QLIBCCopyOut(out.szVgUuid, sizeof(out.szVgUuid), szVgUuid) != 0) {
        return false;
    }
    // Only the appliance's own groups ("vg<N>") get a path; a group of
    // another name is someone else's.
    if (szVgName.compare(0, 2, "vg") == 0 &&
        QLIBCCopyOut(out.szVgPath, sizeof(out.szVgPath), "/dev/" + szVgName) != 0) {
        return false;
    }
    // atoi gives 0 for an empty or non-numeric count.
    out.nPvCount = atoi(szPvCount.c_str());
    return true;
}

PvsOriginResult ParsePvsOriginLine(const std::string &line, PvsOriginLine &out)
{
    std::string text = Trimmed(line);
    // A line needs three colons to be Ok, and the origin after the third colon is not kept. For
    // "/dev/sda3:vg1:lv1:" the result is pv "/dev/sda3", vg "vg1" and lv "lv1".
    size_t posPv = text.find(':');
    if (posPv == std::string::npos) {
        return PvsOriginResult::NoPvSeparator;
    }
    size_t posVg = text.find(':', posPv + 1);
    if (posVg == std::string::npos) {
        return PvsOriginResult::NoVgSeparator;
    }
    size_t posLv = text.find(':', posVg + 1);
    if (posLv == std::string::npos) {
        return PvsOriginResult::NoLvSeparator;
    }
    out.pv = text.substr(0, posPv);
    out.vg = text.substr(posPv + 1, posVg - posPv - 1);
    out.lv = text.substr(posVg + 1, posLv - posVg - 1);
    return PvsOriginResult::Ok;
}

bool IsSnapshotMount(const char *szType, const char *szSource, const char *szLvPath)
{
    // For szLvPath "/dev/vg1/lv1", the source "/dev/vg1/lv1s2" matches, provided it also parses as
    // an LVM path.
    std::string szPrefix = std::string(szLvPath) + "s";
    LVM_PATH stPath;
    return strcmp(szType, "aufs") != 0 && strncmp(szSource, szPrefix.c_str(), szPrefix.size()) == 0 &&
           QORVLvmPathParse(szSource, &stPath) == 0;
}

bool RemoveGroup(const char *szVgPath)
{
    // The device-mapper entries and the folder are cleared even when vgremove fails, so leftovers
    // of a partly removed group do not stay behind.
    bool blRemoved = QORVLvmVgRemove(szVgPath) == 0;
    if (!blRemoved) {
        QLIB_LOGERR("failed to remove VG %s", szVgPath);
    }
    QORVLvmRemoveDev(szVgPath);
    return blRemoved;
}

} // namespace lvm
