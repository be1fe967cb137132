// Verification of a folder of boot images against its checksum manifest
// "checksum.qorv": one line per file with its POSIX cksum CRC and size and a
// spot-check sum of four bytes at a recorded offset, optionally closed by a
// totals line. The verifier answers with a result code, not through the
// error record.
#pragma once

#include <cstdint>

#define CHECKSUM_MANIFEST "checksum.qorv"
#define CHECKSUM_WORK_FILE "/tmp/cksum.tmp"

// Result codes of the verification.
enum : int {
    CHECKSUM_MATCH = 0,
    CHECKSUM_ERR_OPEN = 0x0900,            // the manifest, the work file or a file could not be opened
    CHECKSUM_ERR_READ = 0x0A00,            // a spot-check read came back short
    CHECKSUM_ERR_SEEK = 0x2600,            // seeking to the spot-check offset failed
    CHECKSUM_ERR_STAT = 0x2700,            // a file could not be examined
    CHECKSUM_ERR_NO_FOLDER = 0x3100,       // null or empty folder path
    CHECKSUM_ERR_NEGATIVE_OFFSET = 0x3200, // the spot-check offset came out negative
    CHECKSUM_ERR_MISMATCH = 0x3800,        // the folder does not match its manifest
    CHECKSUM_ERR_CKSUM = 0x8100,           // the CRC of a file could not be had
};

// Fixed spot-check values (field 4, field 5) of files without data.
enum : int {
    CHECKSUM_BLOCK_FIELD4 = 117,
    CHECKSUM_BLOCK_SUM = 2552,
    CHECKSUM_CHAR_FIELD4 = 130,
    CHECKSUM_CHAR_SUM = 1814,
    CHECKSUM_FIFO_FIELD4 = 51,
    CHECKSUM_FIFO_SUM = 1824,
    CHECKSUM_EMPTY_SUM = 2767,
};

int QORVChecksumVerify(const char *szFolder);
// With fStrict set, a manifest must end with a totals line.
int QORVChecksumDirVerify(const char *szFolder, int fStrict);
// *pllField4: field 4 of the manifest on entry, the spot-check offset used
// on return. *pulSize: the low 32 bits of the file's size.
int QORVChecksumSampleCheck(const char *szPath, int64_t *pllField4, int64_t *pllSum, uint32_t *pulSize);
// Compares the CRC and size texts with the first two fields of the work file.
int QORVChecksumCrcCheck(const char *szCrc, const char *szSize);

// The POSIX cksum CRC and byte count of a file (what "cksum" prints; the
// appliance's "cksum -o 3"), computed in-process. 0, or -1 with the error
// record set (0x0900 open, 0x0A00 read).
int QORVChecksumFileCrc(const char *szPath, uint32_t *pulCrc, uint64_t *pullSize);
