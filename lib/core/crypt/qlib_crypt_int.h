// What the Base64 and scrambler operations share: the rotor machine of the
// two scrambler instances (key material from the setting file or the
// compiled-in defaults, the table setup of the historical crypt(1) command,
// the byte walk that scrambles a value) and the one-line result area.
#pragma once

#include <cstddef>
#include <cstdint>

enum CRYPTINSTANCE {
    CRYPT_INSTANCE_STRING, // stored passwords (QORVBufCrypt and its names)
    CRYPT_INSTANCE_DB,     // database values (QLIBCBdbDbtEncode)
};

struct CRYPTROTOR {
    unsigned char rgRotor[256];   // a permutation of 0-255
    unsigned char rgInverse[256]; // its inverse
    unsigned char rgReflect[256]; // 128 disjoint pairs, no fixed point
    // The walk over the first 256 bytes of a value (turn 0), where rotor,
    // reflector and inverse make one fixed permutation of the stepped
    // byte: byte i of such a value is rgTurn0[(b + i) & 0xFF] - i. Nearly
    // every value is shorter than 256 bytes; one look-up per byte in a
    // table of four cache lines (instead of three dependent ones) keeps
    // reading a database close to Berkeley DB's own speed.
    unsigned char rgTurn0[256];
};

// Builds an instance's tables from its key material. 0, or -1 when the
// setting file is refused or crypt() fails (logged, no error record).
int CRYPTRotorBuild(CRYPTINSTANCE instance, CRYPTROTOR *pRotor);

// Scrambles (or unscrambles: the walk is its own inverse) cb bytes; the
// counters start at 0 for every value. pIn may equal pOut.
void CRYPTRotorRun(const CRYPTROTOR *pRotor, const unsigned char *pIn, size_t cb, unsigned char *pOut);

// The string instance's tables, rebuilt by QORVBufCryptTableInit.
extern CRYPTROTOR gCryptStringRotor;

// Encodes into the one-line result area, refusing (0x0100) an input whose
// encoding would not fit with its terminator; returns the area or null.
char *CRYPTBase64OneLine(const unsigned char *pb, int cb, bool blStop);
