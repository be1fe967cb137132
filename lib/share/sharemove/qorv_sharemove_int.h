// What the move steps share: the share form of a path, the copy target,
// the destination volume check, clearing a path inside "@tmp" without
// following links, the folder copy and the access-list copy.
#pragma once

#include <string>

struct QORVCOPYOPTION;

#define SHARE_ACL_TOOL "/usr/qorv/bin/qorvacltool"

// 1 when the path is "/volume<x>/<name>[/...]" with no empty, "." or ".."
// component, else 0.
int ShareMoveIsSharePath(const char *szPath);
// VOL/@tmp/NAME of a destination path into out. 0, or -1 (0x0D00: bad
// form, a name over 491 bytes or a path over 4095).
int ShareMoveCopyTargetGet(const char *szDestPath, std::string &out);
// The destination's volume is mounted and writable. 0, or -1 (0x8300,
// 0x8400).
int ShareMoveDestVolCheck(const char *szDestPath);
// 1 when the destination is the database folder ".../@database/mysql".
int ShareMoveIsDbShare(const char *szDestPath);
// Copies the folder szSrc to szDest with the caller's options (move off,
// access lists on). 0 when everything was carried, else -1 with 0x3B00.
int ShareMoveCopyTree(const char *szSrc, const char *szDest, QORVCOPYOPTION *pCopyOpt);
// Runs the ACL tool's "-copy" from szSrc to szDest; a failure to run it is
// logged only.
void ShareMoveAclCopy(const char *szSrc, const char *szDest);
