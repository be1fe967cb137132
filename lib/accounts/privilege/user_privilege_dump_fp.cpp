// Writes one user's line of "/etc/qorvappprivilege.conf": the name, then
// each application id after a ':', colon-encoded so an id cannot split
// the line. A line end in a name or id is refused: nothing is written.
#include <cerrno>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_privilege.h"

int QLIBUserPrivilegeDumpFp(FILE *fp, const char *szName, PQLIBSZLIST pList)
{
    if (!fp || !szName || !pList) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A name or id holding a line end would start the line of another
    // user; the colon encoding does not cover those.
    if (accounts::LineOfListHoldsLineEnd(szName, pList)) {
        QLIB_LOGERR("privileges of [%s] would split their line", szName);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string line = szName;
    line += ':';
    std::string encoded;
    for (int i = 0; i < static_cast<int>(pList->nItem); ++i) {
        const char *szId = QLIBCSzListGet(pList, i);
        encoded.assign(2 * std::string(szId).size() + 1, '\0');
        int cch = QLIBCStrEncodeColon(szId, encoded.data(), encoded.size());
        if (cch < 0) {
            QLIB_LOGERR("QLIBCStrEncodeColon failed. error[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            line += '\n';
            // The line as far as it went; the failure is reported already.
            (void)fputs(line.c_str(), fp);
            return -1;
        }
        if (i > 0) {
            line += ':';
        }
        line.append(encoded.data(), static_cast<size_t>(cch));
    }
    line += '\n';
    if (fwrite(line.data(), 1, line.size(), fp) != line.size()) {
        QLIB_ERR_SET(errno == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
        return -1;
    }
    return 0;
}
