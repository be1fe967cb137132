// Lists the chroot list: local users first, sorted without regard to case,
// then the domain users ("DOMAIN\user") the same way, which count only while
// the user-home service is on.
#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"

namespace
{

// Puts both lists back to unsorted on every way out.
struct SortedWhileListing {
    // These point at the caller's list handles rather than holding copies, so the destructor
    // resets the very lists being filled.
    PQLIBSZLIST *ppslUsers;
    PQLIBSZLIST *ppslDomain;
    ~SortedWhileListing()
    {
        QLIBCSzListSort(*ppslUsers, QLIBSZLIST_UNSORTED);
        QLIBCSzListSort(*ppslDomain, QLIBSZLIST_UNSORTED);
    }
};

} // namespace

// Returns the caller's list count after appending, entries it held before included, or -1.
int QORVFTPEnumChrootUser(PQLIBSZLIST *ppslUsers)
{
    if (!ppslUsers || !*ppslUsers) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Domain users are gathered apart so that all of them can follow every local user.
    SzListOwner domain(QLIBCSzListAlloc(1024));
    if (!domain.p) {
        syslog(LOG_ERR, "%s (%d) Failed to malloc for list.", __func__, __LINE__);
        return -1;
    }
    // The sort mode is set before any push. The inner block ends before the domain names are
    // appended, so the caller's list is unsorted again by then, and they land after the local
    // users instead of among them.
    QLIBCSzListSort(*ppslUsers, QLIBSZLIST_SORT_NOCASE);
    QLIBCSzListSort(domain.p, QLIBSZLIST_SORT_NOCASE);
    {
        SortedWhileListing sorted{ppslUsers, &domain.p};

        std::string userHome;
        (void)FtpIInfoGet("enableduserhome", 256, &userHome);
        bool blUserHome = FtpIIsYes(userHome);

        FilePtr fp(fopen(QORV_FTP_CHROOT_FILE, "re"));
        if (!fp) {
            if (errno == ENOENT) {
                // With no list file, only the entries the caller already had are counted.
                return static_cast<int>((*ppslUsers)->nItem);
            }
            syslog(LOG_ERR, "%s(%d) fopen failed!! err=[%s]\n", __func__, __LINE__, strerror(errno));
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        std::string line, name;
        while (FtpIReadLine(fp.get(), &line)) {
            if (!FtpIChrootName(line, &name)) {
                continue;
            }
            bool blDomainUser = name.find('\\') != std::string::npos;
            if (blDomainUser && !blUserHome) {
                continue;
            }
            if (QLIBCSzListPush(blDomainUser ? &domain.p : ppslUsers, name.c_str()) < 0) {
                syslog(LOG_ERR, "%s(%d) QLIBCSzListPush failed!! err=[%d]", __func__, __LINE__, QLIBCErrGet());
                return -1;
            }
        }
        if (ferror(fp.get())) {
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
    }
    // The domain list is already unsorted here, so its names are appended in the sorted order they
    // were gathered in.
    for (int i = 0; i < static_cast<int>(domain.p->nItem); ++i) {
        if (QLIBCSzListPush(ppslUsers, QLIBCSzListGet(domain.p, i)) < 0) {
            syslog(LOG_ERR, "%s(%d) QLIBCSzListPush failed!! err=[%d]", __func__, __LINE__, QLIBCErrGet());
            return -1;
        }
    }
    return static_cast<int>((*ppslUsers)->nItem);
}
