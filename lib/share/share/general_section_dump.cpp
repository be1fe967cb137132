// Writes one share as a section of the share configuration, the keys in
// their fixed order. The default access is written as "guest ok" and
// "writeable", and "valid users" (the read and write lists together) is
// for the file server only: it is never read back.
#include <cstring>
#include <initializer_list>
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

// "nobody," then the list and a comma when it is not empty, then "nobody":
// a list is never empty to the file server, which would read an empty
// "valid users" as everyone.
std::string ListValue(const char *szList)
{
    std::string value = "nobody,";
    if (szList && *szList) {
        value += szList;
        value += ',';
    }
    value += "nobody";
    return value;
}

void Line(std::string &out, const char *szKey, const std::string &value)
{
    out += '\t';
    out += szKey;
    out += '=';
    out += value;
    out += '\n';
}

const char *YesNo(bool bl)
{
    return bl ? "yes" : "no";
}

} // namespace

int GeneralSectionDump(FILE *fp, const QORVSHARE *pShare)
{
    if (!fp || !pShare || !pShare->szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Every text below ends up on a line of its own: one that would end
    // that line early (a record from a damaged database file) is not
    // written, and the dump keeps the old configuration.
    for (const char *sz : {pShare->szName, pShare->szComment, pShare->szPath, pShare->szInvalidUsers,
                           pShare->szWriteList, pShare->szReadList}) {
        if (sz && strpbrk(sz, "\r\n")) {
            QLIB_LOGERR("line break in share [%s]", pShare->szName);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    const uint32_t status = pShare->status;
    const bool blEncrypted = status & QORV_SHARE_STATUS_ENCRYPTED;
    const bool blLocked = blEncrypted && (status & QORV_SHARE_STATUS_LOCKED);
    std::string out;
    out.reserve(1024);
    out += '[';
    out += pShare->szName;
    out += "]\n";
    if (status & QORV_SHARE_STATUS_BLOCKED) {
        Line(out, "forbidden", ListValue(pShare->szInvalidUsers));
        out += "\tinvalid users=nobody,@users,nobody\n";
    } else {
        Line(out, "invalid users", ListValue(pShare->szInvalidUsers));
    }

    std::string valid;
    for (const char *szList : {pShare->szReadList, pShare->szWriteList}) {
        if (szList && *szList) {
            if (!valid.empty()) {
                valid += ',';
            }
            valid += szList;
        }
    }
    if (RemoveSameUsers(valid.data()) < 0) {
        QLIB_LOGERR("RemoveSameUsers() failed! qorverr=0x%04X, szUserList=[%s]", QLIBCErrGet(), valid.c_str());
        return -1;
    }
    valid.resize(strlen(valid.c_str()));
    Line(out, "valid users", ListValue(valid.c_str()));

    Line(out, "comment", std::string("\"") + (pShare->szComment ? pShare->szComment : "") + "\"");
    Line(out, "path", pShare->szPath ? pShare->szPath : "");
    char szGuestOk[8];
    char szWriteable[8];
    if (ShareFTypeSetToConf(pShare->fType, szGuestOk, szWriteable, sizeof(szGuestOk), sizeof(szWriteable)) != 0) {
        QLIB_LOGERR("ShareFTypeSetToConf() failed! qorverror=0x%04X, session[%s], fType=%d", QLIBCErrGet(),
                    pShare->szName, pShare->fType);
        return -1;
    }
    Line(out, "guest ok", szGuestOk);
    Line(out, "browseable", blLocked ? "no" : YesNo(pShare->fBrowseable == 1));
    if (blEncrypted) {
        if (blLocked) {
            Line(out, "encryption", pShare->fBrowseable == 1 ? "show" : "no");
        } else {
            Line(out, "encryption", pShare->fBrowseable == 1 ? "yes" : "hide");
        }
        if (status & QORV_SHARE_STATUS_AUTODECRYPT) {
            Line(out, "autodecrypt", "yes");
        }
        Line(out, "lenEncKey", pShare->cbEncKey == 16 ? "16" : "32");
    }
    for (const auto &flag : share::kStatusKeys) {
        Line(out, flag.szKey, YesNo(status & flag.bit));
    }
    Line(out, "ftp disable list", YesNo(pShare->ftpDisable & QORV_SHARE_FTP_DISABLE_LIST));
    Line(out, "ftp disable modify", YesNo(pShare->ftpDisable & QORV_SHARE_FTP_DISABLE_MODIFY));
    Line(out, "ftp disable download", YesNo(pShare->ftpDisable & QORV_SHARE_FTP_DISABLE_DOWNLOAD));
    Line(out, "read list", ListValue(pShare->szReadList));
    Line(out, "write list", ListValue(pShare->szWriteList));
    Line(out, "writeable", szWriteable);
    if (fwrite(out.data(), 1, out.size(), fp) != out.size()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
