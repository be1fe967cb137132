// Turns a stored shadow line into the standard shadow record, one heap
// block holding the record and its strings. Empty numeric fields read as
// -1, an empty flag field as 0.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

namespace
{

// atoi() without its undefined overflow: the value clamped to an int.
long IntOf(const std::string &field)
{
    long value = strtol(field.c_str(), nullptr, 10);
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value;
}

} // namespace

int QORVUserDBUnpackShadow(const char *szLine, struct spwd **ppShadow, int *pcbShadow)
{
    if (!szLine || !ppShadow || !pcbShadow) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> fields = UserSplitLine(szLine);
    if (fields.size() != 9) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    if (fields[0].empty()) {
        QLIB_ERR_SET(ERR_BAD_USER_NAME);
        return -1;
    }
    void *pBlock = *ppShadow;
    if (UserGrowBlock(&pBlock, pcbShadow, sizeof(struct spwd) + fields[0].size() + fields[1].size() + 2) != 0) {
        *ppShadow = static_cast<struct spwd *>(pBlock);
        return -1;
    }
    struct spwd *pSp = static_cast<struct spwd *>(pBlock);
    *ppShadow = pSp;
    char *p = reinterpret_cast<char *>(pSp + 1);
    memcpy(p, fields[0].c_str(), fields[0].size() + 1);
    pSp->sp_namp = p;
    p += fields[0].size() + 1;
    memcpy(p, fields[1].c_str(), fields[1].size() + 1);
    pSp->sp_pwdp = p;
    auto number = [](const std::string &field) { return field.empty() ? -1L : IntOf(field); };
    pSp->sp_lstchg = number(fields[2]);
    pSp->sp_min = number(fields[3]);
    pSp->sp_max = number(fields[4]);
    pSp->sp_warn = number(fields[5]);
    pSp->sp_inact = number(fields[6]);
    pSp->sp_expire = number(fields[7]);
    pSp->sp_flag = static_cast<unsigned long>(IntOf(fields[8]));
    return 0;
}
