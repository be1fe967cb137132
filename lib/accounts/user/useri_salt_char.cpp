// One character of an md5-crypt salt from the low six bits of a number.
#include "qorv_user.h"

char USERISaltChar(int n)
{
    unsigned u = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    u &= 63;
    if (u < 10) {
        return static_cast<char>('0' + u);
    }
    if (u < 36) {
        return static_cast<char>('A' + (u - 10));
    }
    if (u < 62) {
        return static_cast<char>('a' + (u - 36));
    }
    return u == 62 ? '.' : '/';
}
