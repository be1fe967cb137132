// Readers of the kernel's USB device list and of the USB id map.
#include "qorv_usb_int.h"

#include <strings.h>
#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_str.h"

namespace qorvusb
{

namespace
{

// What the device list says of the device being read.
struct Kept {
    // After an interface line the record is reset with this false, so later lines are kept into a
    // record that matches nothing until the next "T:" line.
    bool seen = false; // a "T:" line started it
    int nBus = 0, nLevel = 0, nPort = 0, nDevNum = 0, nSpeed = 0;
    // Masked to 16 bits when read. The have flags tell an absent id from a real 0, and the id
    // string needs both.
    long lVendor = 0, lProduct = 0;
    bool haveVendor = false, haveProduct = false;
    int nInterfaces = 0;
    int nClass = 0, nSubClass = 0;
    std::string manufacturer, product, serial, driver;
};

// The device's own strings are display texts: cut to the field, they
// still tell the user which device it is.
void CopyText(char *szDst, size_t cbDst, const std::string &text)
{
    // Cuts to cbDst - 1 bytes and always writes a terminator, so cbDst must be at least 1. For
    // example, "Flash Drive" into an 8-byte field gives "Flash D".
    size_t cch = text.size() < cbDst - 1 ? text.size() : cbDst - 1;
    memcpy(szDst, text.data(), cch);
    szDst[cch] = '\0';
}

// Null becomes empty, and longer texts keep their first 127 characters.
std::string Limited(const char *sz)
{
    std::string text = sz ? sz : "";
    return text.size() > 127 ? text.substr(0, 127) : text;
}

void Fill(const char *szName, const Kept &kept, USB_DEV_INFO *pInfo)
{
    // Zeroed first, so szId stays empty when no id is built below, and every field not set here
    // reads 0.
    memset(pInfo, 0, sizeof(*pInfo));
    pInfo->nKind = KindOfName(szName);
    pInfo->nBus = kept.nBus;
    pInfo->nLevel = kept.nLevel;
    pInfo->nDevNum = kept.nDevNum;
    pInfo->nSpeed = kept.nSpeed;
    pInfo->nClass = kept.nClass;
    pInfo->nSubClass = kept.nSubClass;
    pInfo->nPort = kept.nPort;
    pInfo->nVendorId = static_cast<int>(kept.lVendor);
    pInfo->nProductId = static_cast<int>(kept.lProduct);
    pInfo->nInterfaces = kept.nInterfaces;
    CopyText(pInfo->szDriver, sizeof(pInfo->szDriver), kept.driver);
    CopyText(pInfo->szManufacturer, sizeof(pInfo->szManufacturer), kept.manufacturer);
    CopyText(pInfo->szProduct, sizeof(pInfo->szProduct), kept.product);
    CopyText(pInfo->szSerial, sizeof(pInfo->szSerial), kept.serial);
    // The manufacturer and product fields already hold the device's own strings when they are
    // handed over with their sizes.
    QORVUSBDevLookup(kept.lVendor, pInfo->szManufacturer, sizeof(pInfo->szManufacturer), kept.lProduct,
                     pInfo->szProduct, sizeof(pInfo->szProduct));
    // The id tells one device from another: one that does not fit whole
    // stays empty rather than cut to what another device's id may be.
    if (kept.haveVendor && kept.haveProduct && !kept.serial.empty()) {
        char szVendorProduct[40];
        (void)snprintf(szVendorProduct, sizeof(szVendorProduct), "%04lx:%04lx:", kept.lVendor, kept.lProduct);
        std::string id = szVendorProduct + kept.serial;
        if (id.size() < sizeof(pInfo->szId)) {
            memcpy(pInfo->szId, id.c_str(), id.size() + 1);
        }
    }
}

bool IsWanted(const Kept &kept, int nBus, int nDevNum)
{
    // A record reset after an interface line has seen false, so it never matches, not even bus 0,
    // device 0.
    return kept.seen && kept.nBus == nBus && kept.nDevNum == nDevNum;
}

// Splits a line of a kind the reader keeps into *ppsl: the count of
// tokens, 0 for a line of another kind, -1 for one that gives none (or,
// with *ppsl null, when the list could not be reset).
int LineTokens(const std::string &line, SzListPtr *ppsl)
{
    // Lines come from getline with a count above 0, so line[0] always exists.
    char kind = line[0];
    const char *szDelims = nullptr;
    std::string part;
    if (kind == 'T' || kind == 'P' || kind == 'I') {
        szDelims = " \t\n()=";
        part = line;
    } else if (kind == 'C' || kind == 'S') {
        szDelims = "\n=";
        // C and S lines lose their prefix (3 characters for C, 2 for S), are trimmed, and split
        // only at '=' and newline, so values such as product names keep their inner blanks. A line
        // no longer than its prefix gives an empty part.
        part = line.size() > (kind == 'C' ? 3u : 2u) ? line.substr(kind == 'C' ? 3 : 2) : std::string();
        std::string trimmed(part.size() + 1, '\0');
        int n = QLIBCStrTrimSpace(part.data(), trimmed.data());
        part = n > 0 ? trimmed.substr(0, static_cast<size_t>(n)) : std::string();
    } else {
        return 0;
    }
    // The list is reset for every line so that no token of the previous line survives. A failed
    // reset leaves *ppsl null, which the caller reads as out of memory.
    ppsl->reset(QLIBCSzListReset(ppsl->release()));
    if (!*ppsl) {
        return -1;
    }
    // The raw pointer is lent to QLIBCStrTok and taken back afterwards, so the guard owns whatever
    // list the call leaves.
    QLIBSZLIST *pslRaw = ppsl->release();
    int nTokens = QLIBCStrTok(part.c_str(), szDelims, &pslRaw);
    ppsl->reset(pslRaw);
    // Zero tokens become -1, so the caller can tell an unparsable line from a line of an ignored
    // kind (0).
    return nTokens > 0 ? nTokens : -1;
}

// What a line of the given kind tells of the device being read.
void KeepTokens(char kind, QLIBSZLIST *psl, Kept *pKept)
{
    const char *szValue;
    if (kind == 'T') {
        if ((szValue = USBDevTokenValueGet(psl, "Bus")))
            pKept->nBus = atoi(szValue);
        if ((szValue = USBDevTokenValueGet(psl, "Lev")))
            pKept->nLevel = atoi(szValue);
        if ((szValue = USBDevTokenValueGet(psl, "Port")))
            pKept->nPort = atoi(szValue);
        if ((szValue = USBDevTokenValueGet(psl, "Dev#")))
            pKept->nDevNum = atoi(szValue);
        if ((szValue = USBDevTokenValueGet(psl, "Spd")))
            pKept->nSpeed = atoi(szValue);
    } else if (kind == 'P') {
        if ((szValue = USBDevTokenValueGet(psl, "Vendor"))) {
            // The value is read as hex and masked to 16 bits: "0781" gives 0x0781.
            pKept->lVendor = strtol(szValue, nullptr, 16) & 0xffff;
            pKept->haveVendor = true;
        }
        if ((szValue = USBDevTokenValueGet(psl, "ProdID"))) {
            pKept->lProduct = strtol(szValue, nullptr, 16) & 0xffff;
            pKept->haveProduct = true;
        }
    } else if (kind == 'C') {
        if ((szValue = USBDevTokenValueGet(psl, "#Ifs")))
            pKept->nInterfaces = atoi(szValue);
    } else if (kind == 'S') {
        if ((szValue = USBDevTokenValueGet(psl, "Product")))
            pKept->product = Limited(szValue);
        if ((szValue = USBDevTokenValueGet(psl, "Manufacturer")))
            pKept->manufacturer = Limited(szValue);
        if ((szValue = USBDevTokenValueGet(psl, "SerialNumber")))
            pKept->serial = Limited(szValue);
    } else if (kind == 'I') {
        if ((szValue = USBDevTokenValueGet(psl, "Cls"))) {
            // Only the first two characters are read as hex: "08" gives 8. For an empty value the
            // conditional keeps szValue[1] from being read past the terminator.
            char szClass[3] = {szValue[0], szValue[0] ? szValue[1] : '\0', '\0'};
            pKept->nClass = static_cast<int>(strtol(szClass, nullptr, 16));
        }
        if ((szValue = USBDevTokenValueGet(psl, "Sub"))) {
            pKept->nSubClass = static_cast<int>(strtol(szValue, nullptr, 16));
        }
        if ((szValue = USBDevTokenValueGet(psl, "Driver")))
            pKept->driver = Limited(szValue);
    }
}

} // namespace

int KindOfName(const char *szName)
{
    // szName must not be null. Prefixes are tested in this order, and any name starting with "sd"
    // or "usb" is a disk.
    if (strncmp(szName, "lp", 2) == 0) {
        return QORV_USB_KIND_PRINTER;
    }
    if (strncmp(szName, "ip", 2) == 0) {
        return QORV_USB_KIND_IP;
    }
    if (strncmp(szName, "sd", 2) == 0 || strncmp(szName, "usb", 3) == 0) {
        return QORV_USB_KIND_DISK;
    }
    return QORV_USB_KIND_OTHER;
}

int ProcParseStream(FILE *fp, const char *szName, USB_DEV_INFO *pInfo, int nBus, int nDevNum)
{
    SzListPtr psl(QLIBCSzListAlloc(512));
    if (!psl) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    Kept kept;
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch;
    bool found = false;
    // Reading stops at end of stream or on a read error. szLine grows as getline needs it and is
    // freed once, after the loop.
    while ((cch = getline(&szLine, &cbLine, fp)) > 0) {
        std::string line(szLine, static_cast<size_t>(cch));
        char kind = line[0];
        int nTokens = LineTokens(line, &psl);
        if (nTokens == 0) {
            continue;
        }
        // A negative count with a live list is a line that gave no tokens: it is logged without
        // its newline and skipped. A null list means the reset failed, and reading stops.
        if (nTokens < 0) {
            if (!psl) {
                QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
                break;
            }
            line.erase(line.find_last_not_of('\n') + 1);
            QLIB_LOGERR("fail to parse the line. [%s]", line.c_str());
            continue;
        }
        if (kind == 'T') {
            // A new device: a wanted one that had no interface line is
            // complete as it stands, and nothing of the one before it
            // carries over.
            if (IsWanted(kept, nBus, nDevNum)) {
                found = true;
                break;
            }
            // The new device starts from an empty record marked seen, so its own "T:" tokens below
            // land in clean fields.
            kept = Kept();
            kept.seen = true;
        }
        // Tokens are kept before the interface check, so the class, subclass and driver of the
        // first interface line belong to the device.
        KeepTokens(kind, psl.get(), &kept);
        if (kind == 'I') {
            // The interface line ends a device's lines.
            if (IsWanted(kept, nBus, nDevNum)) {
                found = true;
                break;
            }
            // After this reset seen is false, so any further interface lines of the same device
            // never match: only the first one counts.
            kept = Kept();
        }
    }
    free(szLine);
    if (!found && IsWanted(kept, nBus, nDevNum)) {
        // The wanted device ended the list without an interface line.
        found = true;
    }
    if (!found) {
        return -1;
    }
    // The record is written only on a match; on -1, *pInfo is left as it was.
    Fill(szName, kept, pInfo);
    return 0;
}

int LookupStream(FILE *fp, long lVendorId, char *szVendor, int cbVendor, long lProductId, char *szProduct,
                 int cbProduct)
{
    // The keys are the ids as four lowercase hex digits, and the product key starts with a tab.
    // For example, vendor 0x0781 gives "0781" and product 0x5567 gives a tab followed by "5567".
    char szVendorKey[32], szProductKey[32];
    (void)snprintf(szVendorKey, sizeof(szVendorKey), "%04lx", lVendorId);
    (void)snprintf(szProductKey, sizeof(szProductKey), "\t%04lx", lProductId);
    // Copies the rest of the line after off, trimmed of blanks and cut to the field; a size of 0
    // or less writes nothing.
    auto copyRest = [](const std::string &line, size_t off, char *szDst, int cbDst) {
        std::string rest = line.substr(off);
        std::string trimmed(rest.size() + 1, '\0');
        int n = QLIBCStrTrimSpace(rest.data(), trimmed.data());
        trimmed.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (cbDst > 0) {
            CopyText(szDst, static_cast<size_t>(cbDst), trimmed);
        }
    };
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch;
    bool inVendor = false;
    // Stays -1 when the vendor is never found, and also when the stream ends inside the vendor's
    // block with no product match, although the vendor field has been written by then.
    int ret = -1;
    while ((cch = getline(&szLine, &cbLine, fp)) > 0) {
        std::string line(szLine, static_cast<size_t>(cch));
        if (!inVendor) {
            // Until the vendor is found, only the first four characters of each line are compared,
            // case-insensitively; every other line is skipped.
            if (line.size() >= 4 && strncasecmp(line.c_str(), szVendorKey, 4) == 0) {
                copyRest(line, 4, szVendor, cbVendor);
                inVendor = true;
            }
            continue;
        }
        // The vendor's block ends at the first line that does not start with a tab. That counts as
        // success with only the vendor written.
        if (line[0] != '\t') {
            ret = 0;
            break;
        }
        // A line starting with two tabs has a tab as its second character, which never equals a
        // hex digit of the key, so only lines indented by a single tab can match.
        if (line.size() >= 5 && strncasecmp(line.c_str(), szProductKey, 5) == 0) {
            copyRest(line, 5, szProduct, cbProduct);
            ret = 0;
            break;
        }
    }
    free(szLine);
    return ret;
}

} // namespace qorvusb

// ---- Mount lines of external disks ----

#include <sys/statfs.h>

#include <cctype>
#include <cerrno>

#include "qlib_file.h"

namespace qorvusb
{

bool ParseMountLine(const char *szLine, MountLine *pLine)
{
    if (!szLine || !pLine) {
        return false;
    }
    std::vector<std::string> fields;
    const char *p = szLine;
    while (*p) {
        // Fields are split at spaces, tabs and newlines, and a run of them counts as one
        // separator. A seventh field ends the split at once with false.
        while (*p == ' ' || *p == '\t' || *p == '\n') {
            ++p;
        }
        if (!*p) {
            break;
        }
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n') {
            ++p;
        }
        fields.emplace_back(start, static_cast<size_t>(p - start));
        if (fields.size() > 6) {
            return false;
        }
    }
    // Exactly six fields are required and aufs mounts never count; only the first four fields are
    // kept.
    if (fields.size() != 6 || fields[2] == "aufs") {
        return false;
    }
    pLine->device = fields[0];
    pLine->path = fields[1];
    pLine->type = fields[2];
    pLine->options = fields[3];
    return true;
}

bool MountIsOfDisk(const MountLine &line, const char *szName, bool blAnywhere, int *pnPart)
{
    // For the name "sda": "/dev/sda1" gives part 1, "/dev/sda" gives -1, and "/dev/sdaa1" fails
    // because 'a' follows the path.
    std::string disk = std::string("/dev/") + szName;
    // Only digits may follow the disk's path: "/dev/sda" is not the disk
    // of "/dev/sdaa1".
    size_t at = 0, digits = 0, end = 0;
    // When the path must be at the start, the first occurrence decides. Otherwise the search goes
    // on until an occurrence is followed by nothing but digits to the end of the field.
    for (at = line.device.find(disk); at != std::string::npos; at = line.device.find(disk, at + 1)) {
        digits = at + disk.size();
        end = digits;
        while (end < line.device.size() && isdigit(static_cast<unsigned char>(line.device[end]))) {
            ++end;
        }
        if (end == line.device.size() || !blAnywhere) {
            break;
        }
    }
    // Fails when the path never occurs, when it must be at the start and is not, or when anything
    // but digits follows it.
    if (at == std::string::npos || (!blAnywhere && at != 0) || end != line.device.size()) {
        return false;
    }
    int nPart = -1;
    if (end > digits) {
        std::string number = line.device.substr(digits, end - digits);
        // More than nine digits give -1, so atoi never sees a number that could overflow an int.
        nPart = number.size() > 9 ? -1 : atoi(number.c_str());
    }
    if (pnPart) {
        *pnPart = nPart;
    }
    return true;
}

std::string ShownFsType(const std::string &type)
{
    return type == "fuseblk" ? std::string("ntfs") : type;
}

void FillSizes(const MountLine &line, EXT_VOL_INFO *pVol)
{
    struct statfs st {
    };
    if (statfs(line.path.c_str(), &st) == 0) {
        unsigned long long bsize = static_cast<unsigned long long>(st.f_bsize);
        pVol->ullTotalMB = static_cast<unsigned long long>(st.f_blocks) * bsize / 1048576;
        unsigned long long availMB = static_cast<unsigned long long>(st.f_bavail) * bsize / 1048576;
        // MB here means MiB, and used is total minus available, floored at 0. For example,
        // 1,000,000 blocks of 4096 bytes give 3906 total; 500,000 of them available give 1953
        // available, so 1953 used.
        pVol->ullUsedMB = pVol->ullTotalMB >= availMB ? pVol->ullTotalMB - availMB : 0;
    } else {
        // When statfs fails, the sizes are zeroed and the volume is marked unreadable.
        pVol->ullTotalMB = 0;
        pVol->ullUsedMB = 0;
        pVol->nStatus = QORV_EXT_VOL_UNREADABLE;
    }
    // This runs last, so a "corrupt" anywhere in the options wins over the unreadable mark.
    if (line.options.find("corrupt") != std::string::npos) {
        pVol->nStatus = QORV_EXT_VOL_CORRUPT;
    }
}

bool ReadMounts(std::vector<std::string> *pLines)
{
    // The glibc 'e' mode flag opens the file close-on-exec.
    FILE *fp = fopen(QORV_PROC_MOUNTS, "re");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return false;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    // Lines are appended to whatever *pLines already holds and keep their newline, which
    // ParseMountLine treats as a blank.
    while (getline(&szLine, &cbLine, fp) > 0) {
        pLines->emplace_back(szLine);
    }
    free(szLine);
    (void)fclose(fp);
    return true;
}

bool CopyMount(const MountLine &line, EXT_VOL_INFO *pVol)
{
    // The && short-circuits, so when the path does not fit, the type is not written.
    return QLIBCCopyOut(pVol->szMountPath, sizeof(pVol->szMountPath), line.path) == 0 &&
           QLIBCCopyOut(pVol->szFsType, sizeof(pVol->szFsType), ShownFsType(line.type)) == 0;
}

bool CopyShare(const std::string &name, const std::string &path, EXT_VOL_INFO *pVol)
{
    return QLIBCCopyOut(pVol->szShareName, sizeof(pVol->szShareName), name) == 0 &&
           QLIBCCopyOut(pVol->szSharePath, sizeof(pVol->szSharePath), path) == 0;
}

std::string ShareKey(const char *szGuidTab, const char *szName, const std::string &mountPath, int cbGuid)
{
    // The GUID buffer holds cbGuid bytes and is cut at its first terminator after the read.
    std::string guid(static_cast<size_t>(cbGuid), '\0');
    // The GUID tables lie in "/tmp", where the key reader believes only a
    // file of root's own.
    if (QLIBCFileGetKeyValue(szGuidTab, szName, guid.data(), cbGuid, 0) <= 0) {
        return std::string();
    }
    guid.resize(strlen(guid.c_str()));
    // The text after the last '-' of the mount path completes the key: a path ending in "-2" gives
    // "<guid>|2", and a path with no '-' gives "<guid>|".
    size_t dash = mountPath.rfind('-');
    return guid + "|" + (dash == std::string::npos ? std::string() : mountPath.substr(dash + 1));
}

} // namespace qorvusb

namespace qorvusb
{

std::string NumberAfter(const std::string &path, const char *szWord)
{
    // Only the first occurrence of szWord is looked at: "/volumeUSB12/a" gives "12", and
    // "/volumeUSBx" gives "".
    size_t at = path.find(szWord);
    if (at == std::string::npos) {
        return std::string();
    }
    size_t start = at + strlen(szWord);
    size_t end = start;
    while (end < path.size() && isdigit(static_cast<unsigned char>(path[end]))) {
        ++end;
    }
    return path.substr(start, end - start);
}

} // namespace qorvusb

#include "qorv_disk.h"

namespace qorvusb
{

int VolInfoStart(const char *szName, EXT_VOL_INFO *pVol)
{
    if (!szName || !pVol) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The record is zeroed before the disk is checked, so every later step starts from empty
    // fields. A size or first-sector failure only marks the record unreadable and still returns 0;
    // the sector is read only to test that.
    memset(pVol, 0, sizeof(*pVol));
    uint64_t ullMiB = 0;
    unsigned char sector[DISK_SECTOR_SIZE];
    if (QORVDiskUSBGetInfo(szName, &ullMiB) != 0 || QORVReadOneSectorFromDev(szName, 0, sector) != 0) {
        pVol->nStatus = QORV_EXT_VOL_UNREADABLE;
    }
    return 0;
}

bool FirstMountOfDisk(const std::vector<std::string> &lines, const char *szName, MountLine *pLine)
{
    for (const std::string &text : lines) {
        // Only mounts whose device field starts with "/dev/<name>" count. *pLine is overwritten by
        // every line that parses, so on false it holds no mount of the disk.
        if (ParseMountLine(text.c_str(), pLine) && MountIsOfDisk(*pLine, szName, false, nullptr)) {
            return true;
        }
    }
    return false;
}

} // namespace qorvusb
