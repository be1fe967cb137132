// What the extended-attribute operations share inside: the split of an
// entry's path into its folder and last component, and the folding of a
// long last component.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qorv_ea.h"

namespace ea
{

// The path with one trailing '/' dropped.
std::string DropTrailingSlash(const char *szPath);
// The last component of a path (all of it when it holds no '/').
std::string LastComponent(const std::string &path);
// The part up to and including the last '/' ("" when there is none).
std::string FolderPrefix(const std::string &path);
// NAME' of a stream file name: NAME itself up to QORV_EA_FOLD_LEN bytes,
// else folded to exactly that many bytes, keeping an extension of up to six
// bytes and marking the cut with a character of the bytes it drops.
std::string FoldName(const std::string &name);
// Copies text into the caller's buffer; false when it does not fit.
bool PutResult(const std::string &text, char *szBuf, int cbBuf);

// Size of an attribute entry in the table: 11 bytes and the name with its
// NUL, rounded up to a multiple of 4.
inline uint32_t EntrySize(uint32_t cbName)
{
    return (cbName + 14) & ~3u;
}
// The 120-byte header in file order, big-endian, and back.
void HeaderToDisk(const QORVEASHEADER &hdr, unsigned char *pOut);
void HeaderFromDisk(const unsigned char *pIn, QORVEASHEADER &hdr);
// A header of a new, empty stream file.
void NewHeader(QORVEASHEADER &hdr);
// The values of all attributes in table order, read from the file; false
// with the error record set on a short read.
bool ReadValues(PQORVEAS pEas, std::vector<std::string> &values);
// The length of the data area once packed: the sum of the values. A file
// from disk may let values overlap, so this can exceed its data length.
uint64_t PackedLength(const QORVEAS &eas);
// Gives every entry its place in a data area packed in table order and
// sets data start and length to match.
void Relayout(PQORVEAS pEas);
// The packed data area of the values, in table order.
std::string JoinValues(const std::vector<std::string> &values);
// Puts a new or moved entry at the end of the table, growing it as needed;
// false (0x0200) when it cannot grow.
bool GrowTable(PQORVEAS pEas);

// 1 for the file-system codes whose files keep their streams in a "._"
// companion (FAT, NTFS and FUSE).
inline bool IsCompanionType(int type)
{
    return type == 1 || type == 4;
}
// Copies the file's bytes over dst (created with src's mode, truncated),
// following no link on either side and taking each only as a regular file
// with one link; false with errno set.
bool CopyPlainFile(const std::string &src, const std::string &dst);
// All of fdIn's bytes from where it stands to fdOut; false with errno.
bool CopyFd(int fdIn, int fdOut);
// Opens a stream, companion or per-attribute file as
// QLIBCFdOpenOneLinkAt does, in the folder that holds it taken
// without following a link at "@eaDir" or below. -1 with errno.
int OpenStream(const std::string &path, int flags, mode_t mode);
// Removes such a file's name (true also when it was not there), or renames
// one over another, through the folders that hold them.
bool RemoveStream(const std::string &path);
bool MoveStream(const std::string &from, const std::string &to);
// The part of a path before its last '/' ("" when there is none, "/" for
// a path directly below the root).
std::string ParentFolder(const std::string &path);
// Whether a folder itself is at the path (a link to one is not).
bool IsFolder(const char *szPath);
// The index options of the caller: file index, media indexer.
inline bool WantFileIndex(const int *pOpt)
{
    return !pOpt || pOpt[0];
}
inline bool WantMediaIndex(const int *pOpt)
{
    return !pOpt || pOpt[1];
}

} // namespace ea
