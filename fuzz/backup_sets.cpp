// Feeds any bytes as a backup set file of the kind the first byte picks,
// then writes every set that loaded into a fresh file and reads it back:
// each field the writer stores must come back unchanged.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "qorv_bkpconf.h"

namespace
{

// Aborts with the broken rule named on stderr, so the fuzzer keeps the input that caused it as a
// crash.
void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

// Replaces the whole file with content; if the path cannot be opened, the file is left as it was.
void Write(const char *szPath, const std::string &content)
{
    FILE *fp = fopen(szPath, "w");
    if (fp) {
        fwrite(content.data(), 1, content.size(), fp);
        fclose(fp);
    }
}

bool Same(const char *a, const char *b)
{
    return strcmp(a, b) == 0;
}

// Reads back the single set of a fresh file written from rec.
template <typename T> T *Reread(int type)
{
    void **array = nullptr;
    // RoundTrip removes every set file before writing, so the file holds just the one set written;
    // any other count means the set was lost or split on the way.
    int n = QORVBackupConfGetAll(&array, type);
    Check(n == 1, "a written set reads back as one set");
    T *rec = static_cast<T *>(array[0]);
    // The slot is cleared and only the pointer array is freed, so the record passes to the caller,
    // who frees it with its type's own free function.
    array[0] = nullptr;
    free(array);
    return rec;
}

bool BreaksLine(const char *sz)
{
    return strpbrk(sz, "\n\r") != nullptr;
}

// A set read from a file can hold a carriage return inside a value or its
// name (only the ends of a line are trimmed); the writers refuse such a
// set, since written back it would end its line.
template <typename T>
bool Refused(int (*setOne)(const char *, const T *), const T *rec, std::initializer_list<const char *> fields)
{
    for (const char *sz : fields) {
        if (BreaksLine(sz)) {
            // The writer must answer -1 for such a set; the caller then skips the round trip,
            // since nothing was written to read back.
            Check(setOne(nullptr, rec) == -1, "a set holding a line break is refused");
            return true;
        }
    }
    return false;
}

void RoundTrip(int type, void *p)
{
    // Removing all three files means the writer starts a fresh file, and Reread sees only this
    // set, whatever earlier inputs left behind.
    unlink(QORV_NETBKP_CONF);
    unlink(QORV_LOCALBKP_CONF);
    unlink(QORV_NETBKPS3_CONF);
    // Each branch lists the string fields of its type; one holding CR or LF ends the round trip
    // before any write.
    if (type == QORV_BKP_TYPE_NET) {
        auto *r = static_cast<QORVNETBKPCONF *>(p);
        if (Refused(QORVNetBkpConfSetOne, r,
                    {r->szSetName, r->szBkpServer, r->szBkpIP, r->szBkpAuthUser, r->szServerPass, r->szLastBkpTime,
                     r->szBkpModule, r->szServerPass2, r->szBkpFolders, r->szBkpApps, r->szLastBkpUser})) {
            return;
        }
    } else if (type == QORV_BKP_TYPE_LOCAL) {
        auto *r = static_cast<QORVLOCALBKPCONF *>(p);
        if (Refused(QORVLocalBkpConfSetOne, r,
                    {r->szSetName, r->szDestId, r->szDestShare, r->szBkpFolders, r->szBkpApps, r->szLastBkpTime,
                     r->szLastBkpResult})) {
            return;
        }
    } else {
        auto *r = static_cast<QORVNETBKPS3CONF *>(p);
        if (Refused(QORVNetBkpS3ConfSetOne, r,
                    {r->szSetName, r->szAccessKey, r->szSecretKey, r->szLastBkpTime, r->szBucketName, r->szBkpFolders,
                     r->szBkpApps})) {
            return;
        }
    }
    if (type == QORV_BKP_TYPE_NET) {
        auto *a = static_cast<QORVNETBKPCONF *>(p);
        Check(QORVNetBkpConfSetOne(nullptr, a) == 0, "a loaded network set writes");
        auto *b = Reread<QORVNETBKPCONF>(type);
        // Separate Check messages tell which group of fields changed: the name, the integers or
        // the strings.
        Check(Same(a->szSetName, b->szSetName), "set name");
        Check(a->iLastBkpStatus == b->iLastBkpStatus && a->blSsh == b->blSsh && a->blCompression == b->blCompression &&
                  a->blBlockBkp == b->blBlockBkp && a->blIncrBkp == b->blIncrBkp && a->iServerType == b->iServerType &&
                  a->iDataVersion == b->iDataVersion && a->nMaxConfVersion == b->nMaxConfVersion &&
                  a->nBandwidthLimit == b->nBandwidthLimit,
              "network integers");
        Check(Same(a->szBkpServer, b->szBkpServer) && Same(a->szBkpIP, b->szBkpIP) &&
                  Same(a->szBkpAuthUser, b->szBkpAuthUser) && Same(a->szServerPass, b->szServerPass) &&
                  Same(a->szLastBkpTime, b->szLastBkpTime) && Same(a->szBkpModule, b->szBkpModule) &&
                  Same(a->szServerPass2, b->szServerPass2) && Same(a->szBkpFolders, b->szBkpFolders) &&
                  Same(a->szBkpApps, b->szBkpApps) && Same(a->szLastBkpUser, b->szLastBkpUser) &&
                  Same(a->szPlainPass, b->szPlainPass),
              "network strings");
        // Only b, from Reread, is freed here; a stays in the loaded array, which
        // LLVMFuzzerTestOneInput frees with QORVBackupConfFreeAll.
        QORVNetBkpConfFree(b);
    } else if (type == QORV_BKP_TYPE_LOCAL) {
        auto *a = static_cast<QORVLOCALBKPCONF *>(p);
        Check(QORVLocalBkpConfSetOne(nullptr, a) == 0, "a loaded local set writes");
        auto *b = Reread<QORVLOCALBKPCONF>(type);
        Check(Same(a->szSetName, b->szSetName), "set name");
        Check(a->iDestType == b->iDestType && a->blIncrBkp == b->blIncrBkp && a->nMaxConfVersion == b->nMaxConfVersion,
              "local integers");
        Check(Same(a->szDestId, b->szDestId) && Same(a->szDestShare, b->szDestShare) &&
                  Same(a->szBkpFolders, b->szBkpFolders) && Same(a->szBkpApps, b->szBkpApps) &&
                  Same(a->szLastBkpTime, b->szLastBkpTime) && Same(a->szLastBkpResult, b->szLastBkpResult),
              "local strings");
        QORVLocalBkpConfFree(b);
    } else {
        auto *a = static_cast<QORVNETBKPS3CONF *>(p);
        Check(QORVNetBkpS3ConfSetOne(nullptr, a) == 0, "a loaded S3 set writes");
        auto *b = Reread<QORVNETBKPS3CONF>(type);
        Check(Same(a->szSetName, b->szSetName), "set name");
        Check(a->iLastBkpStatus == b->iLastBkpStatus && a->blSsh == b->blSsh && a->blIncrBkp == b->blIncrBkp &&
                  a->blRRS == b->blRRS && a->nMaxConfVersion == b->nMaxConfVersion,
              "S3 integers");
        Check(Same(a->szAccessKey, b->szAccessKey) && Same(a->szSecretKey, b->szSecretKey) &&
                  Same(a->szLastBkpTime, b->szLastBkpTime) && Same(a->szBucketName, b->szBucketName) &&
                  Same(a->szBkpFolders, b->szBkpFolders) && Same(a->szBkpApps, b->szBkpApps),
              "S3 strings");
        QORVNetBkpS3ConfFree(b);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The host identifier needs a host name and a listed first interface.
    sethostname("store", 5);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct ifreq ifr = {};
    strcpy(ifr.ifr_name, "eth0");
    // Only the up flag is added to eth0's current flags; when eth0 is missing, the first ioctl
    // fails and nothing changes.
    if (ioctl(fd, SIOCGIFFLAGS, &ifr) == 0) {
        ifr.ifr_flags |= IFF_UP;
        ioctl(fd, SIOCSIFFLAGS, &ifr);
    }
    close(fd);
    mkdir("/etc/sysconfig", 0755);
    mkdir("/etc/sysconfig/network-scripts", 0755);
    // Gives eth0 a static address in its interface file before the identifier is made.
    Write("/etc/sysconfig/network-scripts/ifcfg-eth0", "BOOTPROTO=static\nIPADDR=192.168.1.5\nNETMASK=255.255.255.0\n");
    char szId[79];
    // Aborts at start-up when the host name, interface and file above do not let the identifier be
    // made.
    Check(QORVBkpCreateHostMac(szId, sizeof(szId)) == 0, "the host identifier can be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte picks the type; data[0] % 3 gives 0, 1 or 2, and it also indexes rgszFile.
    // For example, byte 0x07 gives 1, so the input goes to the second file.
    int type = data[0] % 3;
    // The rest of the input, possibly empty, becomes the whole set file.
    std::string content(reinterpret_cast<const char *>(data) + 1, size - 1);
    static const char *const rgszFile[] = {QORV_NETBKP_CONF, QORV_LOCALBKP_CONF, QORV_NETBKPS3_CONF};
    Write(rgszFile[type], content);
    void **array = nullptr;
    // A zero or negative n skips the loop, and the same n is passed to QORVBackupConfFreeAll.
    int n = QORVBackupConfGetAll(&array, type);
    for (int i = 0; i < n; i++) {
        // RoundTrip rewrites the set files for each set, but this array stays in memory, so each
        // later set is still the one loaded from the input.
        RoundTrip(type, array[i]);
    }
    QORVBackupConfFreeAll(array, n, type);
    return 0;
}
