// Takes a built-in service out of the "SYS:" port lists of the rule
// sections of every firewall rule file, so a service that goes away leaves
// no rule behind. Files are changed one by one through the section
// writers' safe rewrite; a failure stops at that file.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

namespace
{

const char kSys[] = "SYS:";

// The names of the folder in byte order, "." and ".." included as the
// folder listing gives them; false when it cannot be read.
bool FolderNames(std::vector<std::string> *pNames)
{
    dirent **rgEntry = nullptr;
    int cEntry = scandir(QORV_FIREWALL_DIR, &rgEntry, nullptr, nullptr);
    if (cEntry < 0) {
        return false;
    }
    for (int i = 0; i < cEntry; ++i) {
        pNames->emplace_back(rgEntry[i]->d_name);
        free(rgEntry[i]);
    }
    free(rgEntry);
    std::sort(pNames->begin(), pNames->end());
    return true;
}

// The names of a "SYS:" list without the service, in order; false when the
// list names no service at all.
bool KeptNames(const std::string &list, const char *szService, std::string *pKept, bool *pblFound)
{
    bool blAny = false;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string name = list.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty()) {
            continue;
        }
        blAny = true;
        if (name == szService) {
            *pblFound = true;
            continue;
        }
        if (!pKept->empty()) {
            *pKept += ',';
        }
        *pKept += name;
    }
    return blAny;
}

// One rule file. 0, or -1 when the whole operation must end.
int RemoveFromFile(const std::string &path, const char *szService)
{
    SzListOwner sections(QLIBCSzListAlloc(1024));
    if (!sections.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        QLIB_LOGERR("Failed to QLIBCSzListAlloc[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    int cSections = QLIBCFileEnumSection(path.c_str(), &sections.p);
    if (cSections < 0) {
        QLIB_LOGERR("Failed to QLIBCFileEnumSection[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    if (cSections == 0) {
        QLIB_LOGERR("No sections in firewall configure file![0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    SzHashOwner pairs(QLIBCSzHashAlloc(1024));
    if (!pairs.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        QLIB_LOGERR("failed to QLIBCSzHashAlloc[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }

    for (int i = 0; i < cSections; ++i) {
        const char *szSection = QLIBCSzListGet(sections.p, i);
        if (!szSection) {
            QLIB_LOGERR("section name is NULL[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            continue;
        }
        if (strncmp(szSection, "RULE", 4) != 0) {
            continue;
        }
        QLIBCSzHashClear(pairs.p);
        if (QLIBCFileGetSection(path.c_str(), szSection, &pairs.p) < 0) {
            QLIB_LOGERR("failed to QLIBCFileGetSection, path: %s, section name: %s, nFields: %d[0x%04X %s:%d]",
                        path.c_str(), szSection, static_cast<int>(pairs.p->nItem), QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            continue;
        }
        const char *szPorts = QLIBCSzHashGetValue(pairs.p, "ports");
        if (!szPorts) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            continue;
        }
        std::string ports = szPorts;
        if (ports.compare(0, sizeof(kSys) - 1, kSys) != 0) {
            continue;
        }
        std::string kept;
        bool blFound = false;
        if (!KeptNames(ports.substr(sizeof(kSys) - 1), szService, &kept, &blFound)) {
            QLIB_LOGERR("failed to strtok [%s][0x%04X %s:%d]", ports.c_str(), QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            continue;
        }
        if (!blFound) {
            continue;
        }
        int ret = kept.empty() ? QLIBCFileRemoveSection(path.c_str(), szSection)
                               : QLIBCFileSetSectionValue(path.c_str(), szSection, "ports", (kSys + kept).c_str(),
                                                          QLIB_KV_FORMAT);
        if (ret < 0) {
            return -1;
        }
    }
    return 0;
}

} // namespace

int QORVFirewallServRemoveRec(const char *szService)
{
    if (!szService) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> names;
    if (!FolderNames(&names) || names.size() < 3) {
        return -1;
    }
    for (const std::string &name : names) {
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = std::string(QORV_FIREWALL_DIR) + "/" + name;
        if (path.size() >= 4096) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        if (RemoveFromFile(path, szService) != 0) {
            return -1;
        }
    }
    return 0;
}
