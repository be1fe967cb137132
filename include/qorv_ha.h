// The high-availability layer (HA, between the SSD cache and the snapshot
// origin): a DRBD replica over a space's device, built by the HA library
// "/usr/qorv/qorvha/lib/libqorvha.so", which is not part of this program.
// The library is loaded on first use; once set up it stays loaded.
#pragma once

#include <cstddef>

#include "qorv_space.h"
#include "qorv_vspace.h"

#define HA_LIBRARY "/usr/qorv/qorvha/lib/libqorvha.so"
#define HA_RUNNING_MARKER "/tmp/.ha.running"
#define HA_NOT_RUNNING_MARKER "/tmp/.ha.not.running"

extern "C" {
// The library's symbols.
// Called once right after the library is opened; -1: it cannot be used.
typedef int (*HA_ENV_PATH_INIT)(void *pReserved);
// 0 or more with the space's DRBD device in szBuf.
typedef int (*HA_DRBD_NAME_GET)(SPACE_INFO *pSpace, char *szBuf, int cbBuf);
// Builds the replica on szUnder; 0 or more on success.
typedef int (*HA_SPACE_CREATE)(SPACE_INFO *pSpace, const char *szUnder);
// Removes the replica; exactly 0 on success.
typedef int (*HA_SPACE_DELETE)(SPACE_INFO *pSpace);
}

// 1 when HA runs on this unit, else 0.
int QORVHAIsRunning();
// Opens and sets up the library: 0, -1 (it cannot be opened or set up),
// -2 (HA does not run).
int QORVHADlInit();
// The symbol in *ppfn (null when absent) after QORVHADlInit: 0, or that
// call's failure; -1 (0x0D00) for a null ppfn.
int QORVHADlGetFP(const char *szSymbol, void **ppfn);
// Closes the library when it is open.
void QORVHADlClose();
// The library's functions: their result, or -1 when they cannot be called.
int QORVHADrbdCheckDl(SPACE_INFO *pSpace, char *szBuf, int cbBuf);
int QORVHASpaceCreateDl(SPACE_INFO *pSpace, const char *szUnder);
int QORVHASpaceDeleteDl(SPACE_INFO *pSpace);

// The layer's slots of the layer table.
int HA_Create(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
int HA_Load(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
int HA_Delete(VSPACE_OP_ARG *pArg);
int HA_UnLoad(VSPACE_OP_ARG *pArg);
int HA_Status(VSPACE_OP_ARG *pArg, int *pblAlive);
int HA_Init(int nKind);
int HA_Match(VSPACE_MATCH_ARG *pArg);
int HA_Support();
int HA_ConfSearch(VSPACE_OP_ARG *pArg, void **ppFound);
void *HA_ConfGet();
void HA_ConfFree(void *pConf);
