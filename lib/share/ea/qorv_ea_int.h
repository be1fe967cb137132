// What the extended-attribute operations share inside: the split of an
// entry's path into its folder and last component, and the folding of a
// long last component.
#pragma once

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
inline uint32_t EntrySize(uint32_t cbName) { return (cbName + 14) & ~3u; }
// The 120-byte header in file order, big-endian, and back.
void HeaderToDisk(const QORVEASHEADER &hdr, unsigned char *pOut);
void HeaderFromDisk(const unsigned char *pIn, QORVEASHEADER &hdr);
// A header of a new, empty stream file.
void NewHeader(QORVEASHEADER &hdr);
// The values of all attributes in table order, read from the file; false
// with the error record set on a short read.
bool ReadValues(PQORVEAS pEas, std::vector<std::string> &values);
// Gives every entry its place in a data area packed in table order and
// sets data start and length to match.
void Relayout(PQORVEAS pEas);
// The packed data area of the values, in table order.
std::string JoinValues(const std::vector<std::string> &values);
// Puts a new or moved entry at the end of the table, growing it as needed;
// false (0x0200) when it cannot grow.
bool GrowTable(PQORVEAS pEas);

} // namespace ea
