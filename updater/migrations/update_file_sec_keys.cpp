// Brings the scrambled secrets of the directory browser, the cloud printer
// and the remote mounts to the current stored form.
#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_file.h"

int UpdateFileSecKeys()
{
    int ret = 0;
    if (StrCryptUpdateFileSecKey("/usr/qorv/etc/private/ldapbrowser.conf", "root", "bindpw") < 0) {
        ret = -1;
    }
    if (StrCryptUpdateFileSecKey("/usr/qorv/etc/printer.conf", "Google Cloud Print", "google pass") < 0) {
        ret = -1;
    }
    const char *szMountConf = "/usr/qorv/etc/mount.conf";
    MIGRSzList sections(QLIBCSzListAlloc(1024));
    if (!sections.psl) {
        return -1;
    }
    if (QLIBCFileEnumSection(szMountConf, &sections.psl) > 0) {
        for (int i = 0; i < static_cast<int>(sections.psl->nItem); ++i) {
            if (StrCryptUpdateFileSecKey(szMountConf, QLIBCSzListGet(sections.psl, i), "password") < 0) {
                ret = -1;
            }
        }
    }
    return ret;
}
