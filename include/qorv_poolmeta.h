// The pool meta store: the small key/value store every storage pool keeps
// in its reserved logical volume "qorv_vg_reserved_area" (the block device
// "<group path>/qorv_vg_reserved_area"), which tells which logical volume
// of the pool carries which volume ("volume_<n>": its description) or
// iSCSI target ("iscsi_<n>": the target's name). It lives and dies with
// the pool. Stores are created outside this system; only version 1 opens.
//
// Store format (integers big-endian): the magic in 64 bytes, the version,
// the count of live records, then slots of a 1024-byte key and a 1024-byte
// value, zero-padded. A slot whose key is "@deleted" is free; live and
// free slots mix in any order and a walk stops after `count` live ones.
//
// Nothing here takes a lock: callers that change a store hold the
// storage-manager lock of its volume group.
#pragma once

#include <cstdint>

#include "qlib_szhash.h"

#define POOL_META_MAGIC "QUORVANE_POOL_META_SUPER_BLOCK"
#define POOL_META_LV_NAME "qorv_vg_reserved_area"
// The key of a free slot.
#define POOL_META_DELETED_KEY "@deleted"

enum : int {
    POOL_META_VERSION = 1,
    POOL_META_MAGIC_SIZE = 64,
    POOL_META_HEADER_SIZE = 72,
    POOL_META_FIELD_SIZE = 1024, // a key or value holds 1023 characters at most
    POOL_META_SLOT_SIZE = 2048,
    POOL_META_PATH_SIZE = 257,
};

// An open store; zeroed by the caller before opening.
struct SPACE_POOL_META {
    int nFd;                          // -1 when closed
    char szPath[POOL_META_PATH_SIZE]; // "<group path>/qorv_vg_reserved_area"
    char szMagic[POOL_META_MAGIC_SIZE];
    uint32_t nVersion;
    uint32_t nCount; // live records
};

// The operations of one store version, on a store opened for them. Sizes
// are those of the caller's buffer; a result longer than size-1 is cut.
struct SPACE_POOL_META_OPS {
    // 0, or -1 (0x2100 when the key is live anywhere in the store).
    int (*pfnAdd)(SPACE_POOL_META *pMeta, const char *szKey, const char *szValue);
    // 1 found (copied), 0 not found, -1.
    int (*pfnGetValue)(SPACE_POOL_META *pMeta, const char *szKey, char *szBuf, int cbBuf);
    int (*pfnGetKey)(SPACE_POOL_META *pMeta, const char *szValue, char *szBuf, int cbBuf);
    // 1 replaced, 0 not found, -1.
    int (*pfnSetValue)(SPACE_POOL_META *pMeta, const char *szKey, const char *szValue);
    // 1 deleted, 0 not found, -1.
    int (*pfnDelete)(SPACE_POOL_META *pMeta, const char *szKey);
    // Every live record into the existing hash. 0 or -1.
    int (*pfnEnum)(SPACE_POOL_META *pMeta, PQLIBSZHASH *ppshMeta);
};

// What QORVSpacePoolMetaGet looks up: the value of szKey when it is set,
// else the key of szValue.
struct SPACE_POOL_META_PAIR {
    const char *szKey;
    const char *szValue;
};

// Public operations: each opens the store of the group (such as
// "/dev/vg1"), does one thing and closes it.

// The value of the key (or the key of the value) into szBuf. 0 also when
// nothing matches (szBuf then empty) and when neither is set (szBuf
// untouched); -1 (0x0D00 for bad arguments).
int QORVSpacePoolMetaGet(const char *szVgPath, const SPACE_POOL_META_PAIR *pPair, char *szBuf, int cbBuf);
// Every live record into *ppshMeta (a repeated key keeps its last value).
// 0 or -1.
int QORVSpacePoolMetaEnum(const char *szVgPath, PQLIBSZHASH *ppshMeta);
// Frees the first live record of the key; a missing key is no failure.
// 0 or -1.
int QORVSpacePoolMetaDelete(const char *szVgPath, const char *szKey);

// Handles.

// Opens the store of the group with open flags (O_RDONLY or O_RDWR), reads
// and checks its header (magic, version 1) and fills *pOps. 0, or -1 with
// the store closed (nFd -1).
int QORVSpacePoolMetaOpen(const char *szVgPath, int flags, SPACE_POOL_META *pMeta, SPACE_POOL_META_OPS *pOps);
// Closes the store; null and a closed store are allowed.
void QORVSpacePoolMetaClose(SPACE_POOL_META *pMeta);
// Reads magic, version and count at the descriptor's position into the
// header fields of *pHeader. 0 or -1.
int QORVSpacePoolMetaHeaderRead(int fd, SPACE_POOL_META *pHeader);
// Writes the handle's header at the current position. 0 or -1.
int QORVSpacePoolMetaHeaderSet(SPACE_POOL_META *pMeta);
