// Takes the preference folder out of the PHP open_basedir list again: the
// web server reaches the preferences another way now. Only a whole entry
// goes ("/volume1/usr/qorv/etc/preference" is another folder), and a list
// that names nothing else keeps it. A missing, empty or commented-out
// setting has nothing to take out; after a failed read nothing is written.
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

const char *const kName = "UpdateUsrQorvEtcPreference";
const std::string_view kPreference = "/usr/qorv/etc/preference";

bool IsEntryEnd(const std::string &strValue, size_t pos)
{
    return pos == strValue.size() || strValue[pos] == ':' || strValue[pos] == ';' || strValue[pos] == ' ' ||
           strValue[pos] == '\t';
}

// Removes the first whole entry with the ":" that joins it to the next
// entry, else the one that joins it to the entry before. False when the
// list holds no such entry with a neighbour.
bool RemoveEntry(std::string &strValue)
{
    // "/usr/qorv/etc/preference:" at the start of an entry.
    for (size_t pos = strValue.find(kPreference); pos != std::string::npos; pos = strValue.find(kPreference, pos + 1)) {
        size_t end = pos + kPreference.size();
        bool fStart = pos == 0 || strValue[pos - 1] == ':';
        if (fStart && end < strValue.size() && strValue[end] == ':') {
            strValue.erase(pos, kPreference.size() + 1);
            return true;
        }
    }
    // ":/usr/qorv/etc/preference" ending an entry.
    for (size_t pos = strValue.find(kPreference); pos != std::string::npos; pos = strValue.find(kPreference, pos + 1)) {
        size_t end = pos + kPreference.size();
        if (pos > 0 && strValue[pos - 1] == ':' && IsEntryEnd(strValue, end)) {
            strValue.erase(pos - 1, kPreference.size() + 1);
            return true;
        }
    }
    return false;
}

} // namespace

int UpdateUsrQorvEtcPreference()
{
    int ret = 0;
    std::string strValue;
    int cb = MIGRGetKeyValue(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strValue);
    if (cb < 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], qorverr=[0x%04X %s:%d]",
                    SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    strValue = MIGRTrimBlanks(strValue);
    if (cb <= 0 || strValue.empty() || strValue[0] == ';' || !RemoveEntry(strValue)) {
        QLIB_LOGERR("%s, err: %d", kName, ret);
        return ret;
    }
    if (QLIBCFileSetKeyValue(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strValue.c_str(), SZ_PHP_SETTING_FORMAT) < 0) {
        QLIB_LOGERR("Failed to set php configuration: [%s], qorverr=[0x%04X %s:%d]", SZK_OPEN_BASEDIR, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", kName, ret);
    return ret;
}
