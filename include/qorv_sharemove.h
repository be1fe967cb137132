// Moving a share's data between volumes and removing share folders.
//
// Data that changes volume is copied into the hidden working folder "@tmp"
// of the destination volume first and renamed into place only afterwards;
// a folder to be deleted is renamed aside into "@tmp" of its own volume
// under a time-stamped name and removed from there. Every path handed in
// must have the share form "/volumeN/NAME[/...]": no empty, "." or ".."
// component, and never a bare volume. No lock is taken here; the share set
// and delete hold the share lock around these calls.
#pragma once

struct QORVCOPYOPTION;

// Steps of QORVShareMove.
enum : int {
    QORV_SHARE_MOVE_TO_TMP = 1,   // copy the source into VOL/@tmp/NAME of the destination
    QORV_SHARE_MOVE_FROM_TMP = 2, // rename VOL/@tmp/NAME into the destination, remove the source
    QORV_SHARE_MOVE_ALL = 3,      // 1 then 2; a failed 2 cleans the copy target
    QORV_SHARE_MOVE_CLEAN = 4,    // remove the copy target
    QORV_SHARE_MOVE_DIRECT = 8,   // copy straight into the destination, then remove the source
};

// Type bits of SHAREIRemoveDir.
enum : int { QORV_SHARE_RMDIR_KEEP = 0x1 };

// One step of a share move. 0, or -1: 0x0D00 bad arguments or paths,
// 0x8300 volume facts unavailable, 0x8400 read-only volume, 0x3C00 or
// 0x2900 a folder could not be made, 0x3900 a folder could not be cleaned,
// 0x3A00 the rename failed, 0x3B00 the copy failed or did not carry
// everything (the source then stays). An unknown step: -1 without a code.
int QORVShareMove(const char *szSrcPath, const char *szDestPath, int iStep, QORVCOPYOPTION *pCopyOpt);
// Renames a folder aside into its volume's "@tmp" as "@tmp/<rest>.<seconds>"
// and puts the new path into szBuf unless cbBuf is 0. 0, or -1: 0x0D00,
// 0x0100 szBuf too small for the new path (nothing moved), 0x9A00 not under
// "/volume", 0x2900, 0x8400, 0x3C00, 0x3A00.
int QORVShareMove2Tmp(const char *szPath, char *szBuf, int cbBuf);
// Removes a share folder with its data ("/bin/rm -Rf"). 1 when it was
// removed or nothing had to be (type bit 0 set, a path not under
// "/volume", no folder there); -1 for a null path, a negative type or a
// path under "/volume" that is not of the share form (0x0D00), or when the
// removal tool failed (0x0B00).
int SHAREIRemoveDir(const char *szPath, int iType);
// Makes sure the folder exists: an existing folder (not a link) is kept
// with blKeep, else emptied by removal and made again with the mode. 0, or
// -1: 0x0D00, 0x3900 removal failed, 0x2900 volume full, 0x3C00.
int QORVShareSetDestFolder(const char *szPath, int blKeep, int mode);

// The steps and path parts of QORVShareMove.
int ShareMoveToTmp(const char *szSrcPath, const char *szDestPath, QORVCOPYOPTION *pCopyOpt);
int ShareMoveFromTmp(const char *szSrcPath, const char *szDestPath);
int ShareMoveTmpClean(const char *szDestPath);
// Removes whatever is at a path inside "@tmp": a link or a file is
// unlinked (never followed), a folder removed with its data. 0 or -1.
int ShareMoveTargetClear(const char *szPath);
// The text before the second '/' ("/volume2" of "/volume2/video"). 0 or -1.
int ShareMoveVolPathGet(const char *szPath, char *szBuf, int cbBuf);
// The text after the last '/'. 0 or -1.
int ShareMoveNameGet(const char *szPath, char *szBuf, int cbBuf);
