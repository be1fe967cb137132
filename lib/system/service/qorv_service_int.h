// What the service family shares inside: the built-in service table and
// the record filled from it, and the entry-wise edit of the PHP
// "open_basedir" list.
#pragma once

#include <string>
#include <string_view>

#include "qorv_service.h"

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

} // namespace qsvc
