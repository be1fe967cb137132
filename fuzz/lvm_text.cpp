// Fuzz target for the readers of what the LVM tools print (a vgs group
// line, a vgs volume line, a pvs line and a pvs segment line with its
// origin) and for the pool-path parser that guards every removal. A line
// that is read gives fields that fit their records; a path that parses is
// exactly the group path and name it reports.
//
// Input: one line of text (line ends included, as the tools' output holds).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../lib/storage/lvm/qorv_lvm_int.h"
#include "qorv_lvm.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "lvm_text: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    for (const std::string &line : lvm::Lines(text)) {
        Check(line.find('\n') == std::string::npos, "a line holds no line end");

        lvm::VgsLine vg;
        if (lvm::ParseVgsLine(line, vg)) {
            Check(!vg.name.empty() && vg.name.size() < LVM_VG_NAME_SIZE, "group name fits");
            Check(("/dev/" + vg.name).size() < LVM_VG_PATH_SIZE, "group path fits");
            Check(!vg.uuid.empty() && vg.uuid.size() < LVM_UUID_SIZE, "group UUID fits");
            Check(vg.name.find_first_of(" |") == std::string::npos, "group name is one field");
        }

        lvm::VgsLvLine lv;
        if (lvm::ParseVgsLvLine(line, "/dev/vg1", lv)) {
            Check(!lv.name.empty() && lv.name.size() < LVM_LV_NAME_SIZE, "volume name fits");
            Check(("/dev/vg1/" + lv.name).size() < LVM_LV_PATH_SIZE, "volume path fits");
            Check(lv.uuid.size() < LVM_UUID_SIZE, "volume UUID fits");
        }

        LVM_PV_SB stPv;
        if (lvm::ParsePvsLine(line, stPv)) {
            Check(memchr(stPv.szPvName, '\0', sizeof(stPv.szPvName)) && stPv.szPvName[0], "pv_name fits");
            Check(memchr(stPv.szVgPath, '\0', sizeof(stPv.szVgPath)) != nullptr, "group path fits");
            Check(memchr(stPv.szVgUuid, '\0', sizeof(stPv.szVgUuid)) != nullptr, "group UUID fits");
            Check(stPv.szVgPath[0] == '\0' || strncmp(stPv.szVgPath, "/dev/vg", 7) == 0,
                  "only the appliance's groups get a path");
            Check(strchr(stPv.szPvName, '|') == nullptr, "pv_name is one field");
        }

        lvm::PvsOriginLine segment;
        if (lvm::ParsePvsOriginLine(line, segment) == lvm::PvsOriginResult::Ok) {
            Check(segment.pv.find(':') == std::string::npos && segment.vg.find(':') == std::string::npos &&
                      segment.lv.find(':') == std::string::npos,
                  "segment fields are split at ':'");
        }

        LVM_PATH stPath;
        if (line.find('\0') == std::string::npos && QORVLvmPathParse(line.c_str(), &stPath) == 0) {
            // The path as its form splits it: the group's path up to the
            // first '/' after "/dev/", the volume's name after that '/'.
            // Held part by part, since the path joined again from them would
            // not show a '/' that moved from one part into the other.
            size_t slash = line.find('/', strlen("/dev/"));
            std::string vgPath = line.substr(0, slash);
            std::string lvName = slash == std::string::npos ? std::string() : line.substr(slash + 1);
            Check(vgPath == stPath.szVgPath && lvName == stPath.szLvName,
                  "a parsed path is exactly its group path and volume name");
            Check(std::string("/dev/") + stPath.szVgName == stPath.szVgPath, "group name and path agree");
            Check(stPath.nVg >= 0 && "vg" + std::to_string(stPath.nVg) == stPath.szVgName, "group number");
            Check(strchr(stPath.szLvName, '/') == nullptr, "volume name holds no '/'");
        }
    }
    return 0;
}
