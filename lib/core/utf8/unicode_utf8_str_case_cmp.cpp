// Compares two UTF-8 names without regard to case: both are upper-cased and
// then ordered by the collator, so accented and composed forms compare as
// people read them.
#include "qlib_utf8_int.h"

int QLIBCUnicodeUTF8StrCaseCmp(const char *szA, const char *szB)
{
    if (!szA || !szB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -2;
    }
    UCollator *pCollator = QLIBCUnicodeOpenCollator();
    if (!pCollator) {
        return -2;
    }
    QLIBU16BUF upperA, upperB;
    int32_t cA = QlibUtf8UpperUtf16(szA, upperA);
    if (cA < 0) {
        return -2;
    }
    int32_t cB = QlibUtf8UpperUtf16(szB, upperB);
    if (cB < 0) {
        return -2;
    }
    switch (ucol_strcoll(pCollator, upperA.p, cA, upperB.p, cB)) {
    case UCOL_LESS:
        return -1;
    case UCOL_EQUAL:
        return 0;
    default:
        return 1;
    }
}
