// Internal helper of the mounted-volume family.
#pragma once

#include <cstddef>
#include <cstring>

namespace mountvol
{

// Copies a path into a node's 32-byte field, cut to fit.
inline void CopyCut(char *szDst, size_t cbDst, const char *szSrc)
{
    size_t cch = strnlen(szSrc, cbDst - 1);
    memcpy(szDst, szSrc, cch);
    szDst[cch] = '\0';
}

} // namespace mountvol
