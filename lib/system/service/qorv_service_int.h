// What the service family shares inside: the built-in service table and
// the record filled from it, the entry-wise edit of the PHP "open_basedir"
// list, and the volume and share helpers of placing service data.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "qorv_mountvol.h"
#include "qorv_service.h"
#include "qorv_share.h"

namespace qsvc
{

// Fills *pstService from row iId of the table: its share name made from
// its name and type, and its support read from the model's defaults. The
// caller checked iId (1 to 11).
void FillFromTable(int iId, PQORVSERVICE pstService);

// True for a service id of the table.
inline bool IdOk(int iId)
{
    return iId >= 1 && iId <= QORV_SERVICE_MAX;
}

// The share or folder of a service's data for its type; false for an
// unknown type.
bool ShareNameOf(int iShareType, const char *szName, std::string *pOut);

// A folder the "open_basedir" list can hold as one entry: not empty, and
// without ':' (which would make two entries), ';' (which starts a comment)
// or control characters (a line feed would start another setting).
bool OpenBasedirFolderOk(std::string_view folder);
// The list with the folder added in front, unless an entry is the folder
// already (the value is first cut at a ';' and trimmed); or without the
// first entry that is the folder. Entries are the texts between ':'.
std::string OpenBasedirEdit(std::string_view value, std::string_view folder, bool bAdd);

// Owner of the folders made for service data (the services' account and
// the "users" group).
constexpr uid_t kServiceUid = 1024;
constexpr gid_t kServiceGid = 100;

// A share record read for one call, released with it.
struct ShareFree {
    void operator()(QORVSHARE *p) const { QORVShareFree(p); }
};
using ShareRecord = std::unique_ptr<QORVSHARE, ShareFree>;

// A chain of volumes listed for one call, released with it.
struct VolListFree {
    void operator()(QORVVOLINFOLIST *p) const { QORVVolInfoListFree(p); }
};
using VolList = std::unique_ptr<QORVVOLINFOLIST, VolListFree>;

// The volume kinds that may hold the service's data (0 counts as
// internal) and the file systems that may not; a record without an id
// (a caller's own) asks for internal volumes of any file system.
void VolumeMasks(const QORVSERVICE *pstService, int *piKindMask, int *piFsExcludeMask);
// True for a mounted, writable volume of a kind in the mask whose file
// system the exclusion mask does not exclude.
bool VolumeAllowed(const QORVVOLINFOLIST *pVol, int iKindMask, int iFsExcludeMask);

} // namespace qsvc
