// Scrambles or unscrambles a database value with the database instance,
// whose tables are built once per process: every value read or written
// passes through here.
#include "qlib_crypt.h"
#include "qlib_crypt_int.h"
#include "qlib_err.h"

namespace
{
CRYPTROTOR gDbRotor;
bool gblDbRotorBuilt = false;
} // namespace

int QLIBCBdbDbtEncode(const void *pIn, size_t cb, void *pOut)
{
    if ((!pIn || !pOut) && cb > 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!gblDbRotorBuilt) {
        if (CRYPTRotorBuild(CRYPT_INSTANCE_DB, &gDbRotor) != 0) {
            QLIB_ERR_SET(ERR_EXTERNAL);
            return -1;
        }
        gblDbRotorBuilt = true;
    }
    CRYPTRotorRun(&gDbRotor, static_cast<const unsigned char *>(pIn), cb, static_cast<unsigned char *>(pOut));
    return 0;
}
