// The LM and NT password hashes of the Samba password file: DES of
// "KGS!@#$%" under the upper-cased password in the configured Windows code
// page, and MD4 of the password in UTF-16 little-endian.
//
// The MD4 state is static: one hash at a time (the system has no threads).
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of either hash.
#define QORV_SMB_HASH_LEN 16

// The LM hash of szPasswd into pHash[0..15]. 0, or -1 (0x0D00, 0x0100 for
// cbHash below 16; no "codepage", a password too long to upper-case or
// convert, a conversion failure).
int QORVEncodingSmbLMHash(const char *szPasswd, unsigned char *pHash, size_t cbHash);
// The NT hash of szPasswd into pHash[0..15]. Characters beyond the BMP are
// hashed as their surrogate pairs; bytes that are no UTF-8 end the text
// there (logged). At most 127 UTF-16 units are hashed. 0, or -1 (0x0D00,
// 0x0100).
int QORVEncodingSmbMD4Hash(const char *szPasswd, unsigned char *pHash, size_t cbHash);

// One DES block: pOut = DES(pIn) under the 56-bit key pKey7 expanded to
// eight bytes with zero parity bits; bForward 0 decrypts.
void DESBlockEncrypt(unsigned char *pOut, const unsigned char *pIn, const unsigned char *pKey7, int bForward);
