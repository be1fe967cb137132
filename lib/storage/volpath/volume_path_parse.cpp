// Turns a volume path into its number and kind. Internal volumes need the
// number to end the path or a component ("/volume1a" is no volume); USB and
// eSATA volumes take the leading number and ignore what follows, as their
// share folders are named after it ("/volumeUSB3/usbshare1-2").
#include <climits>
#include <cstring>
#include <string_view>

#include "qlib_err.h"
#include "qorv_volpath.h"

namespace
{

struct Form {
    std::string_view svPrefix;
    int nKind;
    bool blWholeComponent;
};

// Longer prefixes first: "/volume" begins every form.
constexpr Form kForms[] = {
    {"/volumeX", QORV_VOLUME_INTERNAL_X, true},
    {"/volumeUSB", QORV_VOLUME_USB, false},
    {"/volumeSATA", QORV_VOLUME_SATA, false},
    {"/volume", QORV_VOLUME_INTERNAL, true},
};

// The leading decimal digits of svText (none gives 0); false when the
// number does not fit an int, or when blWholeComponent and the digits are
// followed by anything but the end or '/'.
bool ParseNumber(std::string_view svText, bool blWholeComponent, int *pnNumber)
{
    long long llNumber = 0;
    size_t i = 0;
    for (; i < svText.size() && svText[i] >= '0' && svText[i] <= '9'; ++i) {
        llNumber = llNumber * 10 + (svText[i] - '0');
        if (llNumber > INT_MAX) {
            return false;
        }
    }
    if (blWholeComponent && i < svText.size() && svText[i] != '/') {
        return false;
    }
    *pnNumber = static_cast<int>(llNumber);
    return true;
}

} // namespace

int QORVVolumePathParse(const char *szPath, QORVVOLPATH *pVolPath)
{
    if (!szPath || !pVolPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string_view svPath(szPath);
    for (const Form &form : kForms) {
        if (svPath.substr(0, form.svPrefix.size()) != form.svPrefix) {
            continue;
        }
        int nNumber = 0;
        if (!ParseNumber(svPath.substr(form.svPrefix.size()), form.blWholeComponent, &nNumber)) {
            break;
        }
        pVolPath->nNumber = nNumber;
        pVolPath->nKind = form.nKind;
        return 1;
    }
    QLIB_LOG(LOG_DEBUG, "NOT supported volume path: %s", szPath);
    return 0;
}
