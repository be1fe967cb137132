// Brings one key of one section of a sections file from the scrambled text
// to the current stored form. A value already in the current form is left
// as it is: unscrambling it again would lose the secret on the next walk.
// The file is made private (0600) before the section is written back.
#include <cstring>
#include <string>
#include <vector>

#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_file.h"

int StrCryptUpdateFileSecKey(const char *szFile, const char *szSec, const char *szKey)
{
    if (!szFile || !szSec || !szKey) {
        const char *szCond = !szFile ? "((void *)0) != szFile" : !szSec ? "((void *)0) != szSec" : "NULL != szKey";
        QLIB_LOGERR("Invaild Argument (%s)=[%d]\n", szCond, 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    MIGRSzHash section(QLIBCSzHashAlloc(1024));
    if (!section.psh) {
        return -1;
    }
    if (QLIBCFileGetSection(szFile, szSec, &section.psh) <= 0) {
        QLIBCErrSetCode(ERR_NONE);
        return 0;
    }
    const char *szOld = QLIBCSzHashGetValue(section.psh, szKey);
    if (!szOld) {
        return 0;
    }
    std::string strOld = szOld;
    if (MIGRIsStoredSecret(strOld)) {
        return 0;
    }
    size_t n = strOld.size();
    std::vector<char> plain(n + 1, 0);
    std::vector<char> stored(((n + 1) + 2) / 3 * 4 + 1, 0);
    int cbPlain = static_cast<int>(plain.size());
    if (QORVBufCrypt(strOld.data(), static_cast<int>(n), plain.data(), &cbPlain) != 0) {
        QLIB_LOGERR("decrypt old field in [%s][%s][%s] failed[0x%04X %s:%d]", szFile, szSec, szKey, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (!QLIBCryptSzEncrypt(plain.data(), stored.data(), static_cast<int>(stored.size()))) {
        QLIB_LOGERR("encrypt new value in [%s][%s][%s] failed, [0x%04X %s:%d]", szFile, szSec, szKey, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (QLIBCSzHashSetValue(&section.psh, szKey, stored.data()) < 0) {
        QLIB_LOGERR("set key for [%s][%s][%s] failed! [0x%04X %s:%d]", szFile, szSec, szKey, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (MIGRSecretFileMakePrivate(szFile) != 0) {
        return -1;
    }
    if (QLIBCFileSetSection(szFile, szSec, nullptr, section.psh, nullptr) <= 0) {
        QLIB_LOGERR("save conf [%s][%s][%s] failed! [0x%04X %s:%d]", szFile, szSec, szKey, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
