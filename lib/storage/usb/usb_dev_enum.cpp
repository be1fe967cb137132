// Lists the device names of the hot-plug device tables by kind into the
// caller's buffer: pointers from its start, names packed from its end.
// Disks whose node no longer opens are left out, so the size needed and the
// list agree within one call.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_usb_int.h"

namespace
{

bool Begins(const std::string &name, const char *szPrefix)
{
    return name.compare(0, strlen(szPrefix), szPrefix) == 0;
}

bool NodeOpens(const std::string &name)
{
    std::string szDev = "/dev/" + name;
    int fd = PLATOpenDevice(szDev.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

} // namespace

int QORVUSBDevEnum(int kinds, char *buf, int cbBuf, int *pcbNeeded)
{
    const int kAllKinds = QORV_USB_KIND_DISK | QORV_USB_KIND_PRINTER | QORV_USB_KIND_IP | QORV_USB_KIND_SATA;
    if (!pcbNeeded || (!buf && cbBuf > 0) || cbBuf < 0 || !(kinds & kAllKinds)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *pcbNeeded = 0;
    bool sata = (kinds & QORV_USB_KIND_SATA) != 0;
    // The tables are the hot-plug handling's files in "/tmp": nothing but a
    // file of root's own at the name is believed.
    FILE *fp = storage::OwnFileOpen(sata ? QORV_SATA_TAB : QORV_USB_TAB);
    if (!fp) {
        return 0;
    }
    const size_t cbSlot = sizeof(char *);
    int nCount = 0;
    size_t cbNeeded = 0;
    char *pNameEnd = buf ? buf + cbBuf : nullptr;
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch;
    int ret = 0;
    errno = 0;
    while ((cch = getline(&szLine, &cbLine, fp)) > 0) {
        std::string line(szLine, static_cast<size_t>(cch));
        std::string name = line.substr(0, line.find_first_of(" =\t\n"));
        if (name.size() < 2 || (Begins(name, "ip") && !(kinds & QORV_USB_KIND_IP))) {
            continue;
        }
        bool disk =
            sata ? Begins(name, "sd") : (kinds & QORV_USB_KIND_DISK) && (Begins(name, "sd") || Begins(name, "usb"));
        bool listed;
        if (disk) {
            listed = NodeOpens(name);
        } else {
            listed = !sata && ((Begins(name, "lp") && (kinds & QORV_USB_KIND_PRINTER)) ||
                               (Begins(name, "ip") && (kinds & QORV_USB_KIND_IP)));
        }
        if (!listed) {
            continue;
        }
        cbNeeded += name.size() + 1 + cbSlot;
        if (cbNeeded > static_cast<size_t>(INT32_MAX)) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            ret = -1;
            break;
        }
        *pcbNeeded = static_cast<int>(cbNeeded);
        if (!buf) {
            ++nCount;
            continue;
        }
        if (cbNeeded > static_cast<size_t>(cbBuf)) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            QLIB_LOGERR("not enough memory");
            ret = -1;
            break;
        }
        pNameEnd -= name.size() + 1;
        memcpy(pNameEnd, name.c_str(), name.size() + 1);
        memcpy(buf + static_cast<size_t>(nCount) * cbSlot, &pNameEnd, cbSlot);
        ++nCount;
        errno = 0;
    }
    bool readError = ferror(fp) != 0;
    free(szLine);
    (void)fclose(fp);
    if (ret == 0 && readError) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return ret == 0 ? nCount : -1;
}
