// What share set, delete and the recycle bin share.
#pragma once

#include "qorv_share.h"

// 1 when the path is "/volume<x>/<name>[/...]" without an empty, "." or
// ".." component, else 0.
int ShareSetIIsSharePath(const char *szPath);
// The checks of a record a share set is asked to store, before anything
// runs: the name rule (0x1200) and a share path (0x0D00). 0, or -1 logged.
// (Copying the record then refuses a control character in any of its
// texts, which would end its line of the share configuration.)
int ShareSetICheckRecord(const QORVSHARE *pShare);
// Makes a share folder (or encrypted store) at szPath: an existing folder
// is kept; a file or link (even to a folder) on the volume is unlinked first (never removed
// as a tree); then mkdir 0777 and the kernel's preparation of a new share
// folder (system call 413), mode 0777 set again when that declines. 0, or
// -1 (0x0B00).
int ShareSetIFolderMake(const char *szPath);
// Sub-action of action 8: the key files stay.
enum : int { SHARESET_ENC_KEEP_KEY = -1 };
// The share's encryption actions (iSubAction: the key mode). Action 6 puts the encrypted store's
// path into szOut. 0 or -1.
int ShareSetIEncAction(int iAction, int iSubAction, const char *szName, const QORVSHARE *pShare, char *szOut,
                       int cbOut);
