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

} // namespace copy
