// What share set, delete and the recycle bin share.
#pragma once

#include "qorv_share.h"

// 1 when the path is "/volume<x>/<name>[/...]" without an empty, "." or
// ".." component, else 0.
int ShareSetIIsSharePath(const char *szPath);
// Makes a share folder (or encrypted store) at szPath: an existing folder
// is kept; a file or link on the volume is unlinked first (never removed
// as a tree); then mkdir 0777 and the kernel's preparation of a new share
// folder (system call 413), mode 0777 set again when that declines. 0, or
// -1 (0x0B00).
int ShareSetIFolderMake(const char *szPath);
// The share's encryption actions. Action 6 puts the encrypted store's
// path into szOut. 0 or -1.
int ShareSetIEncAction(int iAction, int iSubAction, const char *szName, const QORVSHARE *pShare, char *szOut,
                       int cbOut);
