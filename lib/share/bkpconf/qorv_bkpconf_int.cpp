// Helpers shared by the backup set operations.
#include "qorv_bkpconf_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_szlist.h"

namespace bkpconf
{

// Pairs as the backup programs read them: the value in double quotes.
static const char kPairFormat[] = "\t%s=\"%s\"\n";

const char *ConfPath(int type)
{
    switch (type) {
    case QORV_BKP_TYPE_NET:
        return QORV_NETBKP_CONF;
    case QORV_BKP_TYPE_LOCAL:
        return QORV_LOCALBKP_CONF;
    case QORV_BKP_TYPE_S3:
        return QORV_NETBKPS3_CONF;
    default:
        return nullptr;
    }
}

char *DupValue(PQLIBSZHASH psh, const char *szKey, const char *szDefault)
{
    const char *szValue = QLIBCSzHashGetValue(psh, szKey);
    char *sz = strdup(szValue ? szValue : szDefault);
    if (!sz) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return sz;
}

int IntValue(PQLIBSZHASH psh, const char *szKey, int nDefault)
{
    const char *szValue = QLIBCSzHashGetValue(psh, szKey);
    return szValue ? static_cast<int>(strtol(szValue, nullptr, 10)) : nDefault;
}

bool HostId(std::string &id)
{
    char szId[79] = {};
    if (QORVBkpCreateHostMac(szId, sizeof(szId)) < 0) {
        QLIB_LOGERR("QORVBkpCreateHostMac() failed.");
        return false;
    }
    id = szId;
    return true;
}

bool Put(PQLIBSZHASH *ppsh, const char *szKey, const char *szValue)
{
    return QLIBCSzHashSetValue(ppsh, szKey, szValue ? szValue : "") >= 0;
}

bool PutInt(PQLIBSZHASH *ppsh, const char *szKey, int nValue)
{
    return Put(ppsh, szKey, std::to_string(nValue).c_str());
}

int ReadOld(const char *szFile, const char *szOld, PQLIBSZHASH *ppsh)
{
    if (!szOld || !*szOld) {
        return 0;
    }
    return QLIBCFileGetSection(szFile, szOld, ppsh);
}

namespace
{

bool BreaksLine(const char *sz)
{
    return strpbrk(sz, "\n\r") != nullptr;
}

// A set name or value holding a line feed or carriage return would end its
// line and forge sets or keys (a later duplicate key wins, so even the
// server of the set): such a set is refused before the file is touched,
// also before a missing file is created.
bool FitsLines(const char *szName, PQLIBSZHASH psh)
{
    bool ok = !BreaksLine(szName);
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl || QLIBCSzHashEnumKey(psh, &psl) < 0) {
        QLIBCSzListFree(psl);
        return false;
    }
    for (int i = 0; ok && i < static_cast<int>(psl->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(psl, i);
        const char *szValue = QLIBCSzHashGetValue(psh, szKey);
        ok = !BreaksLine(szKey) && !(szValue && BreaksLine(szValue));
    }
    QLIBCSzListFree(psl);
    if (!ok) {
        QLIB_LOGERR("a line break in the set name or a value; nothing written");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
    }
    return ok;
}

// The network and S3 sets hold a reversible server password and a secret
// key; the local sets hold none.
bool HoldsSecrets(const char *szFile)
{
    return strcmp(szFile, QORV_NETBKP_CONF) == 0 || strcmp(szFile, QORV_NETBKPS3_CONF) == 0;
}

// An older release may have left the file readable by all. It is shut
// before the set is written: the append writes in place and the rewrite
// gives its new file the old one's mode, so either way the secret lands
// in a private file.
bool MakePrivate(const char *szFile)
{
    if (!HoldsSecrets(szFile) || QLIBCFdMakePrivate(szFile, 0600) == 0) {
        return true;
    }
    QLIB_LOGERR("Failed to make [%s] private, errno=[%d/%m]; nothing written", szFile, errno);
    QLIB_ERR_SET(ERR_OPEN);
    return false;
}

} // namespace

int StoreFilled(const char *szFile, const char *szOld, const char *szName, PQLIBSZHASH psh, bool bReplace)
{
    if (!FitsLines(szName, psh) || !MakePrivate(szFile)) {
        return -1;
    }
    if (bReplace) {
        if (QLIBCFileSetSection(szFile, szOld, szName, psh, kPairFormat) < 0) {
            QLIB_LOGERR("QLIBCFileSetSection() failed!! szFile=[%s], old_section=[%s], new_section=[%s], "
                        "errno=[0x%04X]",
                        szFile, szOld, szName, QLIBCErrGet());
            return -1;
        }
        return 0;
    }
    struct stat st;
    if (stat(szFile, &st) != 0) {
        if (errno != ENOENT) {
            QLIB_LOGERR("Failed to stat file [%s], errno=[%d/%m]", szFile, errno);
            QLIB_ERR_SET(ERR_STAT);
            return -1;
        }
        // Owner only: the sets hold reversible passwords and secret keys.
        int fd = open(szFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            QLIB_LOGERR("Failed to open file [%s], errno=[%d/%m]", szFile, errno);
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        close(fd);
    }
    if (QLIBCFileAddSection(szFile, szName, psh, kPairFormat) <= 0) {
        QLIB_LOGERR("QLIBCFileAddSection() failed!! szFile=[%s], section=[%s], errno=[0x%04X]", szFile, szName,
                    QLIBCErrGet());
        return -1;
    }
    return 0;
}

} // namespace bkpconf
