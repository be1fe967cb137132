// The multi-result record: one result per item of an operation on several
// items (users, shares, services) plus one flag for the plug-in hooks that
// ran around it. One heap block owned by the caller, who keeps it in the
// variable pMResult; the functions that may grow it return its new address.
#pragma once

#include <cstddef>
#include <cstdint>

struct QLIBMRESULT {
    uint32_t nItems;     // number of items
    uint32_t cbAlloc;    // allocated size of the block in bytes
    int32_t pluginError; // 1 when a plug-in run failed, else 0
    int32_t coreError[]; // nItems error codes (0 for success)
};
typedef QLIBMRESULT *PQLIBMRESULT;

// Bytes of a new record (room for 16 items), and of the block needed for
// n items.
#define QLIB_MRESULT_NEW_SIZE 80
#define QLIB_MRESULT_SIZE(n) (4 * static_cast<size_t>(n) + 16)

PQLIBMRESULT QLIBCMResultAlloc();
PQLIBMRESULT QLIBCMResultInit(PQLIBMRESULT pMResult, uint32_t n, int value);
PQLIBMRESULT QLIBCMResultExpand(PQLIBMRESULT pMResult, size_t size);
int QLIBCMResultSetCoreError(PQLIBMRESULT pMResult, uint32_t idx, int code);
int32_t *QLIBCMResultCoreErrorsGet(PQLIBMRESULT pMResult);
int QLIBCMResultCoreSuccess(PQLIBMRESULT pMResult);
int QLIBCMResultSetPluginError(PQLIBMRESULT pMResult);
int QLIBCMResultPluginSuccess(PQLIBMRESULT pMResult);
void QLIBCMResultFree(PQLIBMRESULT pMResult);
