// Shared by the checksum family: the POSIX cksum CRC and the field reader
// of manifest and work-file lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Feeds bytes into a CRC register (polynomial 0x04C11DB7, most significant
// bit first, starting from 0).
uint32_t ChecksumCrcUpdate(uint32_t ulCrc, const unsigned char *p, size_t cb);
// Appends the byte count as cksum does and gives the final CRC.
uint32_t ChecksumCrcFinish(uint32_t ulCrc, uint64_t cbTotal);

// Takes the next field of a line at p: blanks and tabs before it are
// skipped; it ends at a blank, tab, line feed or the line's end, or after
// cbMax characters, the rest being read as the next field. False when the
// line has no further field.
bool ChecksumNextField(const char *&p, size_t cbMax, std::string &field);
