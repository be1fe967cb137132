// What the pool meta store's operations share: exact reads and writes of
// its fields and the operations of store version 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qorv_poolmeta.h"

namespace poolmeta
{

// The operations of version-1 stores, the one row of the version table.
extern const SPACE_POOL_META_OPS gOpsV1;

// Reads a zero-padded text field of cbField bytes into szText (cbField + 1
// bytes, terminated). False after logging a short read.
bool ReadText(int fd, char *szText, size_t cbField);
// Reads a big-endian 32-bit integer. False after logging a short read.
bool ReadInt(int fd, uint32_t *pnValue);
// Writes szText zero-padded to cbField bytes (a longer text is refused).
bool WriteText(int fd, const char *szText, size_t cbField);
bool WriteInt(int fd, uint32_t nValue);

} // namespace poolmeta
