// Encrypted shared folders: the data lies in an eCryptfs lower folder
// "@NAME@" beside the share and is mounted decrypted on the share's path.
// Every action goes through QORVShareEncryptionAction with a caller-built,
// zeroed request. Each share has a wrapped key file in the key folder and
// one backup beside it ("NAME@<seconds>").
#pragma once

#include <cstdint>

#include "qorv_plugin.h"
#include "qorv_share.h"

#define QORV_ENC_KEY_DIR "/usr/qorv/etc/.encrypt"
#define QORV_ENC_EXPORT_PREFIX "/tmp/.exportkey."
// Root-only setting file of the key-wrapping salt: one line
// wrap_salt="$1$<8 salt characters>". Every key file, key backup and
// exported key of a system is wrapped under it; a system must keep the
// value its key files were made with (docs/share-encryption.md).
#define QORV_ENC_SALT_FILE "/etc/qorvshareenc.conf"

// Tools the actions run, each directly with its arguments; pass phrases
// reach them only on their standard input.
#define QORV_ENC_WRAP_TOOL "/usr/qorv/sbin/ecryptfs-wrap-passphrase"
#define QORV_ENC_UNWRAP_TOOL "/usr/qorv/sbin/ecryptfs-unwrap-passphrase"
#define QORV_ENC_REWRAP_TOOL "/usr/qorv/sbin/ecryptfs-rewrap-passphrase"
#define QORV_ENC_MOUNT_TOOL "/usr/qorv/sbin/mount.ecryptfs"
#define QORV_ENC_KEYCTL_TOOL "/usr/qorv/sbin/keyctl"

// Sizes of wrapped key files as the wrapping tools in use write them: a
// header of 26 bytes and the wrapped text padded to 16 bytes. A pass phrase
// of 1 to 16 bytes gives 42, its md5-crypt hash (34 characters) 74; longer
// pass phrases give 58, 74 or 90.
enum : int {
    QORV_ENC_PLAIN_KEY_SIZE = 42,
    QORV_ENC_HASHED_KEY_SIZE = 74,
};

// Error codes of the encryption actions.
enum : int {
    ERR_ENC_KEY_MISMATCH = 0xA800, // wrong pass phrase, or a key file that does not unwrap
    ERR_ENC_KEY_MISSING = 0xA900,  // no key file, and none may be made
};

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
    // Action 8: keep the key file and its backup. A share deleted without
    // its data leaves ciphertext that only they open.
    int fKeepKey;
};
typedef QORVSHAREENCACTION *PQORVSHAREENCACTION;

// Action 6: the lower folder "%s/@%s@" of pShare's path into szEncPath,
// unless szEncPath is set already. 0 or -1.
int QORVShareEncryptionPathGet(PQORVSHAREENCACTION pAction);
// The share's key backup in szKeyDir: 1 found (its path in szBuf), 0 none,
// -1 when the folder cannot be read.
int ShareEncryptionKeyBackupFind(const char *szKeyDir, PQORVSHAREENCACTION pAction, char *szBuf, int cbBuf);

// Carries out one action on an encrypted share. 0, or -1 (0x0D00 no
// request or missing fields, 0x8000 unknown action, and the codes of the
// actions). Lock and mount run the "share_encryption_action" hooks.
int QORVShareEncryptionAction(int iAction, PQORVSHAREENCACTION pAction);
// Actions 1, 3 and 4.
int ShareEncryptionLock(PQORVSHAREENCACTION pAction);
int ShareEncryptionKeySave(PQORVSHAREENCACTION pAction);
int ShareEncryptionKeyVerify(PQORVSHAREENCACTION pAction);
// The wrapping pass phrase of a share: the md5-crypt of its name under the
// configured salt. 0, or -1 (0x0D00, 0x0100 small buffer, 0x0700 no salt
// setting, 0x4000 a refused setting, 0x8000 crypt failed).
int ShareEncryptionWrapPassGet(const char *szName, char *szBuf, int cbBuf);
// Runs the hooks of the handle before (QORV_PLUGIN_PRE) or after
// (QORV_PLUGIN_POST) a lock or mount. 0 or -1.
struct SHAREENC_PLUGIN_DATA {
    PLUGIN_COMMON_DATA stPlugin;
    int nResult;
    int iAction;
    PQORVSHAREENCACTION pAction;
    char szPath[4096]; // the share's path
};
int ShareEncryptionPluginRun(int nRunCode, SHAREENC_PLUGIN_DATA *pData);

// Lock and mount change the share's status; a record they fetched
// themselves is stored back with QORVShareSet of its name and the record,
// or through the function registered here instead (null: QORVShareSet
// again).
typedef int (*PFN_SHAREENC_STORE)(const char *szOldName, PQORVSHARE pShare);
void ShareEncryptionStoreRegister(PFN_SHAREENC_STORE pfnStore);
