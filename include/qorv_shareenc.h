// Encrypted shared folders: the data lies in an eCryptfs lower folder
// "@NAME@" beside the share and is mounted decrypted on the share's path.
// Every action goes through QORVShareEncryptionAction with a caller-built,
// zeroed request. Each share has a wrapped key file in the key folder and
// one backup beside it ("NAME@<seconds>").
#pragma once

#include <cstdint>

#include "qorv_share.h"

#define QORV_ENC_KEY_DIR "/usr/qorv/etc/.encrypt"
#define QORV_ENC_EXPORT_PREFIX "/tmp/.exportkey."

// Actions of QORVShareEncryptionAction.
enum : int {
    QORV_ENC_ACTION_LOCK = 1,
    QORV_ENC_ACTION_MOUNT = 2,
    QORV_ENC_ACTION_KEY_SAVE = 3,
    QORV_ENC_ACTION_KEY_VERIFY = 4,
    QORV_ENC_ACTION_KEY_EXPORT = 5,
    QORV_ENC_ACTION_PATH_GET = 6,
    QORV_ENC_ACTION_RENAME = 7,
    QORV_ENC_ACTION_REMOVE = 8,
};

// Key modes (iKeyMode).
enum : int {
    QORV_ENC_KEY_BY_SHARE = 1, // 2 when the share decrypts at start, else 3
    QORV_ENC_KEY_PLAIN = 2,    // the pass phrase itself
    QORV_ENC_KEY_HASHED = 3,   // its md5-crypt hash: verify only
    QORV_ENC_KEY_READBACK = 4, // read the pass phrase back
    QORV_ENC_KEY_EXPORT = 5,   // export or import file
};

struct QORVSHAREENCACTION {
    char szName[492];
    char szKeyPath[4095];
    char szEncPath[4095];
    char szPassphrase[64];
    int16_t nKeyBytes;
    int iKeyMode;
    PQORVSHARE pShare;
};
typedef QORVSHAREENCACTION *PQORVSHAREENCACTION;

// Action 6: the lower folder "%s/@%s@" of pShare's path into szEncPath,
// unless szEncPath is set already. 0 or -1.
int QORVShareEncryptionPathGet(PQORVSHAREENCACTION pAction);
// The share's key backup in szKeyDir: 1 found (its path in szBuf), 0 none,
// -1 when the folder cannot be read.
int ShareEncryptionKeyBackupFind(const char *szKeyDir, PQORVSHAREENCACTION pAction, char *szBuf, int cbBuf);
