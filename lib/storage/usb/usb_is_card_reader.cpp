// Whether a disk is the built-in card reader: its sysfs device lies below
// the device path the hot-plug handling wrote to "/tmp/cardreader" (only a
// file of root's own at that name is believed).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qorv_usb_int.h"

int QORVUSBIsCardReader(const char *szDisk)
{
    if (!szDisk) {
        return 0;
    }
    std::string szLink = std::string("/sys/block/") + szDisk + "/device";
    char szResolved[PATH_MAX];
    if (!realpath(szLink.c_str(), szResolved) || strlen(szResolved) < 4) {
        return 0;
    }
    FILE *fp = storage::OwnFileOpen(QORV_USB_CARDREADER);
    if (!fp) {
        return 0;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch = getline(&szLine, &cbLine, fp);
    (void)fclose(fp);
    std::string line = cch > 0 ? std::string(szLine, static_cast<size_t>(cch)) : std::string();
    free(szLine);
    // Only a line feed is cut: a last line without one keeps its last
    // character.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    if (line.empty()) {
        return 0;
    }
    // Below the reader's device means the path itself or a path under it,
    // so ".../host1" does not take in ".../host10".
    const char *szPath = szResolved + 4;
    if (strncmp(szPath, line.c_str(), line.size()) != 0) {
        return 0;
    }
    char next = szPath[line.size()];
    return next == '\0' || next == '/' || line.back() == '/' ? 1 : 0;
}
