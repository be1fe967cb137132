// What the migrations of stored secrets, backup sets and file services
// share: owners of the core library's lists and hashes, the test for the
// current stored form of a secret, and the writer of the rsync secrets
// file.
#pragma once

#include <cstddef>
#include <string>

#include "migrations_internal.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"

struct MIGRSzHash {
    PQLIBSZHASH psh;
    explicit MIGRSzHash(PQLIBSZHASH pshNew) : psh(pshNew) {}
    MIGRSzHash(const MIGRSzHash &) = delete;
    MIGRSzHash &operator=(const MIGRSzHash &) = delete;
    ~MIGRSzHash() { QLIBCSzHashFree(psh); }
};

// True when the whole text is standard Base64 in groups of four.
bool MIGRIsBase64(const std::string &text);

// True when the text is a secret in the current stored form: Base64 whose
// bytes unscramble to text without control bytes (a NUL may end it).
bool MIGRIsStoredSecret(const std::string &text);

// The rsync secrets file and its owner: root and the group that runs the
// backup programs may read it, nobody else.
#define MIGR_RSYNCD_SECRETS "/etc/rsyncd.secrets"
#define MIGR_RSYNCD_SECRETS_TMP "/etc/rsyncd.secrets.tmp"
enum : int { MIGR_RSYNCD_SECRETS_GID = 25 };

// Replaces the secrets file with strData: the temporary file is made
// 0600 (never readable by others while it holds the secrets), written,
// given mode 0640 and owner 0:25, synced and renamed over the file. A
// failure leaves the old file and removes the temporary one. 0, or -1 with
// errno and *pszStep naming the failed step ("open", "write", "rename").
int MIGRSecretsFileReplace(const std::string &strData, const char **pszStep);

// Shuts a file about to receive a secret to everyone but root (0600),
// whatever mode an older release left it with; the writers that follow
// keep the file's mode. 0 (also when there is no file yet), or -1 after a
// log line naming the file: the secret must then not be written.
int MIGRSecretFileMakePrivate(const char *szFile);

// The scrambled bytes of a decoded secret: up to the last non-zero byte.
// Older encoders stored the terminating NUL too; a zero byte inside is a
// scrambled character and is kept.
size_t MIGRScrambledLength(const char *pDecoded, int cbDecoded);

// Re-encodes one stored secret, Base64 of the scrambled text, in the
// current stored form into strOut. An empty text stays empty. 0, or -1
// after logging which step failed (never the value).
int MIGRReencodeStoredSecret(const char *szStored, std::string &strOut);
