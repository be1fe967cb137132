// Base64 and the value scrambler.
//
// Secrets kept in text configuration files are stored as Base64 of the
// scrambled text, so the system can read them back; every value of the
// key/value databases passes through a second instance of the scrambler.
// The scrambler is a one-rotor machine with a reflector: applying it twice
// gives the input back, so one routine scrambles and unscrambles.
//
// The key material of both instances (phrase, salt, starting value) comes
// from the setting file QLIB_CRYPT_KEY_FILE when it exists, else from the
// compiled-in defaults that every earlier release used (docs/scrambler-key.md).
#pragma once

#include <cstddef>
#include <cstdint>

// Root-only setting file holding the scrambler's key material.
#define QLIB_CRYPT_KEY_FILE "/etc/qorvcrypt.conf"

// Size of the process-wide result area of the one-line encoders: at most
// 3071 characters and the NUL, the encoding of at most 2301 input bytes.
#define QLIB_BASE64_ONE_LINE_SIZE 3072
#define QLIB_BASE64_ONE_LINE_MAX_INPUT 2301

// Decodes standard Base64 ("=" padded, nothing else accepted). *pcbOut holds
// the output's capacity on entry and the bytes written on return. 1 when the
// whole text was decoded, 0 when decoding stopped early or an argument is null.
int QORVEncodingBase64Decode(const char *szIn, int cbIn, void *pOut, int *pcbOut);

// Zero-fills szOut (cbOut bytes) and encodes whole groups while they fit;
// with blStop a group whose first byte is 0 ends the text. The text is
// NUL-terminated only when shorter than cbOut. 1, or 0 for a null pointer.
int QORVEncodingBase64Encode(const void *pIn, size_t cbIn, char *szOut, uint64_t cbOut, int blStop);

// Encode into the process-wide one-line area and return it; the next call
// of either overwrites it. The first stops at a group beginning with a zero
// byte (callers pass the text's length plus its NUL). Null for a null input,
// or (0x0100) for an input whose encoding would not fit the area.
char *SzBase64EncodeOneLine(const char *szIn, int cbIn);
char *SzBase64EncodeOneLineBin(const void *pIn, int cbIn);

// Builds the string instance's tables (every string-instance call does).
// 0, or -1 when the key material cannot be had (logged).
int QORVBufCryptTableInit();

// Runs the string instance over cbIn bytes into the zero-filled output;
// *pcbOut holds the output size on entry and cbIn on return. 0, or -1
// (logged, no error record) for a null buffer, a short output or no key.
int QORVBufCrypt(const void *pIn, int cbIn, void *pOut, int *pcbOut);
// The same operation under the names used before encoding and after decoding.
int QORVBufEncrypt(const void *pIn, int cbIn, void *pOut, int *pcbOut);
int QORVBufDecrypt(const void *pIn, int cbIn, void *pOut, int *pcbOut);

// QORVBufCrypt over a text without its NUL; the text must be shorter than
// cbOut, so the result keeps a terminator. 0 or -1 (logged).
int QORVStrCrypt(const char *szIn, char *szOut, int cbOut);

// The stored-password form: Base64 of the scrambled text. Each returns its
// output, or null after setting the error record (0x0D00, 0x0100, 0x0200;
// 0x4000 for stored text that is not Base64; 0x8000 without key material).
char *QLIBCryptSzEncrypt(const char *szPlain, char *szEncrypted, int cbEncrypted);
char *QLIBCryptSzDecrypt(const char *szEncrypted, char *szPlain, int cbPlain);

// Runs the database instance over cb bytes (in place allowed). Its tables
// are built on the first call and kept for the process. 0, or -1 with 0x8000
// when the key material cannot be had.
int QLIBCBdbDbtEncode(const void *pIn, size_t cb, void *pOut);
