// Takes the access of others away from the password files: the Samba
// password file and "/etc/shadow" keep the rest of their mode. A path that
// is no regular file (or a link) is left alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "qlib_err.h"

int UpdateRemoveShadowWorldRead()
{
    for (const char *szFile : {SZF_SMBPASSWD, SZF_SHADOW}) {
        int fd = open(szFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IRWXO) != 0 &&
            fchmod(fd, st.st_mode & 07777 & ~S_IRWXO) != 0) {
            QLIB_LOGERR("chmod %s failed. errno:%d, message:%m", szFile, errno);
        }
        close(fd);
    }
    QLIB_LOGERR("%s", "UpdateRemoveShadowWorldRead");
    return 0;
}
