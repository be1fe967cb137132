// What the file and folder copies share: the folder part of a path, the
// error codes of failed system calls, and carrying owner, SMB bits, times
// and ACL onto an open destination.
#pragma once

#include <sys/stat.h>

#include <string>

#include "qorv_copy.h"

namespace copy
{

// The folder part of a path as dirname() gives it ("." without a '/').
std::string FolderOf(const char *szPath);
// Sets the record for a failed statfs (0x0600 EIO, ENOENT, ENOTDIR; 0x0300
// EACCES; none for others) and logs the line with the path.
void StatfsFailed(const char *szFile, int line, const char *szPath, int err);
// The file-system type code of the volume holding szPath, or -1 after
// StatfsFailed() under the caller's file and line.
int FsTypeOf(const char *szPath, const char *szFile, int line);
// The owner new files get: the source's with blKeepOwner 1, else as root
// the block's (zeros: 1024:100); false when nothing is to be set.
bool OwnerFor(const QORVCOPYOPTION &opt, const struct stat &stSrc, uid_t &uid, gid_t &gid);
// SMB bits of the source onto the destination descriptor (failures logged
// at priority prio), then the access and modification times and the
// further time stamp, all through the descriptor.
void CarryAttributes(int fdDst, const char *szDst, int smbBits, long further, const struct stat &stSrc, int prio);
// Runs the ACL tool's "-copy"; a failure is logged.
void CopyAcl(const char *szSrc, const char *szDst);
// A zeroed block for callers that passed none.
const QORVCOPYOPTION &OptionsOrDefault(const QORVCOPYOPTION *pOpt);
// Files and folders whose companion or EA-folder streams are carried by
// the extended-attribute copy, and so are passed over by a walk.
bool IsCarriedByStreams(const char *szName);
// The file copy for a caller that already knows the source's file-system
// type (the folder walk): the type is not looked up again for every file.
int FileCopyOfType(const char *szSrc, const char *szDst, const QORVCOPYOPTION *pOpt, int iSrcType, int iDstType,
                   int blFileIndex);

} // namespace copy
