// What the share families share inside: opening names in shares and in the
// share working folders, which any user of the share may write. Files
// there belong to their users, so unlike root's own names in "/tmp" the
// owner is not what counts: what root must never do is follow a link
// planted at the name, or write, read or chmod a file that has another
// name elsewhere (a hard link to a file the user could not reach).
#pragma once

#include <sys/types.h>

#include <string>

#include "qlib_fd.h"

namespace sharenames
{

// Files are opened through QLIBCFdOpenOneLinkAt, and names removed through
// QLIBCFdRemoveAt (qlib_fd.h).

// Opens a folder at szPath without following a link at its last part: its
// descriptor (close-on-exec), or -1 with errno (ELOOP or ENOTDIR for a link
// or something else there).
int OpenFolder(const char *szPath);

// Gives the folder at szPath the mode through its descriptor, opened without
// following a link: a link put at the name after the folder was made gets
// nothing. 0, or -1 with errno (ELOOP or ENOTDIR for what is no folder).
int ChmodFolder(const char *szPath, mode_t mode);

// Removes the name szName in the folder fdDir and, when it is a folder,
// everything below it, as "rm -rf" would but without following a link
// anywhere: a link met on the way is removed, never entered. 0 (also when
// nothing was there), or -1 with errno.
int RemoveTreeAt(int fdDir, const char *szName);

// Where a path of the extended-attribute layout lies: the folder holding
// its last part and that part's name. The folder is opened so that the
// "@eaDir" folder in the path, and any folder below it, is never followed
// through a link: those are the names every user of the share may plant
// (the part before "@eaDir" is the entry's own folder, taken as given).
// Each operation on the name then goes through the folder's descriptor.
class Place
{
  public:
    explicit Place(const char *szPath);
    explicit Place(const std::string &path) : Place(path.c_str()) {}
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;
    // False with errno kept from the failed open (ELOOP or ENOTDIR where
    // a link or something else stands in a folder's place).
    bool Ok() const { return dir_.fd >= 0; }
    int Dir() const { return dir_.fd; }
    const char *Name() const { return name_.c_str(); }
    // The named folder itself, opened without following a link: its
    // descriptor or -1 with errno.
    int OpenAsFolder() const;

  private:
    FdGuard dir_;
    std::string name_;
};

} // namespace sharenames
