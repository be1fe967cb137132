// Feeds any bytes, as one stored line, to the readers of the account
// lines: the passwd and shadow unpackers, the name rule, the LM and NT
// hashes and the distinguished-name parser. A passwd line that unpacks must
// pack into a line that unpacks to the same record, unless a field would
// split the line, which the pack refuses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_smbhash.h"
#include "qorv_user.h"
#include "qorv_win.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string line(reinterpret_cast<const char *>(data), size);
    line = line.c_str(); // a stored line ends at its first NUL

    struct passwd *pPw = nullptr;
    int cbPw = 0;
    if (QORVUserDBUnpackPasswd(line.c_str(), &pPw, &cbPw) == 0) {
        const char *pBegin = reinterpret_cast<const char *>(pPw);
        for (const char *sz : {pPw->pw_name, pPw->pw_passwd, pPw->pw_gecos, pPw->pw_dir, pPw->pw_shell}) {
            Check(sz > pBegin && sz + strlen(sz) < pBegin + cbPw, "the strings lie in the block");
        }
        PQORVUSER pUser = nullptr;
        char *pBuf = nullptr;
        int cbBuf = 0;
        Check(QORVUserAlloc(&pUser, pPw->pw_name, pPw->pw_passwd, static_cast<int>(pPw->pw_uid),
                            static_cast<int>(pPw->pw_gid), pPw->pw_gecos, pPw->pw_dir, pPw->pw_shell, -1, 0,
                            nullptr) == 0,
              "an unpacked record fills a user record");
        // A stored line read back whole may carry a line end or a ':' in a
        // field (its last one takes the rest of the line); the pack refuses
        // such a field rather than write another line or account.
        bool blSplits = false;
        for (const char *sz : {pPw->pw_name, pPw->pw_gecos, pPw->pw_dir, pPw->pw_shell}) {
            blSplits = blSplits || strpbrk(sz, ":\n\r") != nullptr;
        }
        if (blSplits) {
            Check(QORVUserDBPack(pUser, &pBuf, &cbBuf) < 0 && QLIBCErrGet() == ERR_BAD_PARAMETER,
                  "a field that would split the line is refused");
            free(pBuf);
            QORVUserFree(pUser);
            free(pPw);
            return 0;
        }
        Check(QORVUserDBPack(pUser, &pBuf, &cbBuf) > 0, "a user record packs");
        struct passwd *pAgain = nullptr;
        int cbAgain = 0;
        Check(QORVUserDBUnpackPasswd(pBuf, &pAgain, &cbAgain) == 0, "a packed line unpacks");
        Check(strcmp(pAgain->pw_name, pPw->pw_name) == 0 && pAgain->pw_uid == pPw->pw_uid &&
                  pAgain->pw_gid == pPw->pw_gid && strcmp(pAgain->pw_gecos, pPw->pw_gecos) == 0 &&
                  strcmp(pAgain->pw_dir, pPw->pw_dir) == 0 && strcmp(pAgain->pw_shell, pPw->pw_shell) == 0,
              "pack and unpack agree");
        free(pAgain);
        free(pBuf);
        QORVUserFree(pUser);
    }
    free(pPw);

    struct spwd *pSp = nullptr;
    int cbSp = 0;
    if (QORVUserDBUnpackShadow(line.c_str(), &pSp, &cbSp) == 0) {
        Check(*pSp->sp_namp != '\0', "a shadow record has a name");
    }
    free(pSp);

    QORVUserNameIsValid(line.c_str());
    AccountTypeOfName(line.c_str());
    QORVUserIsPasswdMD5Encrypt(line.c_str());

    unsigned char hash[QORV_SMB_HASH_LEN];
    Check(QORVEncodingSmbMD4Hash(line.c_str(), hash, sizeof(hash)) == 0, "every text has an NT hash");
    QORVEncodingSmbLMHash(line.c_str(), hash, sizeof(hash));

    char szName[64];
    if (QORVLDAPDNDomainName(line.c_str(), szName, sizeof(szName)) == 0) {
        Check(strlen(szName) < sizeof(szName), "the domain name fits");
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    QORVLDAPRDNListExtract(line.c_str(), &psl);
    QLIBCSzListFree(psl);
    return 0;
}
