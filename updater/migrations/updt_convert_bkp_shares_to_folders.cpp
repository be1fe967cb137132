// Gives every set of one backup set file its folder paths ("bkp_folders")
// in place of the shared folder names ("bkp_shares"). A set whose
// "bkp_folders" is empty while "bkp_shares" still names folders has not
// been converted yet (a set writer of an older row leaves the key empty):
// taking it as converted would lose the set's folders. A set with nothing
// left to change is not written again. Network and S3 sets hold their
// scrambled secrets: such a file is made private (0600) before a set of
// it is written back.
#include <vector>

#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

bool HoldsSecret(PQLIBSZHASH psh)
{
    return QLIBCSzHashGetValue(psh, "server_pass2") || QLIBCSzHashGetValue(psh, "secretkey");
}

} // namespace

int UPDTConvertBkpSharesToFolders(const char *szFile)
{
    if (!szFile || !QLIBCFileExist(szFile)) {
        return 0;
    }
    MIGRSzHash pairs(QLIBCSzHashAlloc(1024));
    MIGRSzList sections(QLIBCSzListAlloc(1024));
    if (!pairs.psh || !sections.psl) {
        QLIB_LOGERR("Out of memory");
        return -1;
    }
    if (QLIBCFileEnumSection(szFile, &sections.psl) <= 0) {
        return 0;
    }
    for (int i = 0; i < static_cast<int>(sections.psl->nItem); ++i) {
        const char *szSection = QLIBCSzListGet(sections.psl, i);
        QLIBCSzHashClear(pairs.psh);
        if (QLIBCFileGetSection(szFile, szSection, &pairs.psh) < 0) {
            QLIB_LOGERR("Fail to convert bkp_share to bkp_folder in %s", szFile);
            return -1;
        }
        const char *szFolders = QLIBCSzHashGetValue(pairs.psh, "bkp_folders");
        const char *szShares = QLIBCSzHashGetValue(pairs.psh, "bkp_shares");
        if (szFolders && !szShares) {
            continue;
        }
        if (!szFolders || (!*szFolders && szShares && *szShares)) {
            std::vector<char> folders(4095, 0);
            if (!szShares || UPDTSharesToFolders(szShares, folders.data(), static_cast<int>(folders.size())) != 0) {
                QLIB_LOGERR("Fail to convert bkp_share to bkp_folder in %s", szFile);
                return -1;
            }
            if (QLIBCSzHashSetValue(&pairs.psh, "bkp_folders", folders.data()) < 0) {
                QLIB_LOGERR("Out of memory");
                return -1;
            }
        }
        QLIBCSzHashRemoveKey(pairs.psh, "bkp_shares");
        if (HoldsSecret(pairs.psh) && MIGRSecretFileMakePrivate(szFile) != 0) {
            QLIB_LOGERR("Fail to convert bkp_share to bkp_folder in %s", szFile);
            return -1;
        }
        QLIBCFileSetSection(szFile, szSection, nullptr, pairs.psh, "\t%s=\"%s\"\n");
    }
    return 0;
}
