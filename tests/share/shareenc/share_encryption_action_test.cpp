// Encryption actions on real wrapped key files (Debian's eCryptfs wrapping
// tools), with the mount tool, the key-ring tool and umount recorded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_plugin.h"
#include "fixture_share.h"
#include "fixture_shareenc.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_shareenc.h"

namespace
{

// The key folder. Each share's key file is named after the share inside it, and its backups are
// named after the share followed by '@'.
const std::string kDir = "/usr/qorv/etc/.encrypt";
const std::string kKey = kDir + "/secret";
const char kPass[] = "open sesame";

// One action request. The action points at a share record whose name and path live in this
// object's own buffers, so a copy would still point at the original's share; each request is built
// in place. The defaults are plain key mode, the test pass phrase and status 0x2, encrypted and
// not locked.
struct ActionRequest {
    QORVSHAREENCACTION a{};
    QORVSHARE share{};
    char szName[32] = "secret";
    char szPath[64] = "/volume1/secret";
    explicit ActionRequest(int iMode = QORV_ENC_KEY_PLAIN, const char *szPass = kPass, uint32_t status = 0x2)
    {
        strcpy(a.szName, "secret");
        strcpy(a.szPassphrase, szPass);
        a.iKeyMode = iMode;
        share.szName = szName;
        share.szPath = szPath;
        share.status = status;
        share.cbEncKey = 32;
        a.pShare = &share;
    }
};

// A share's wrap pass is the MD5-crypt of its name. The first test checks that the library
// produces the same text and that it starts with the configured salt.
std::string WrapPass(const std::string &name)
{
    return fixture::Md5Crypt(name);
}

// Removes every path an action may touch, then recreates the mount folder, the lower folder
// "@secret@" and a 0700 key folder.
void LayOut()
{
    fixture::LayOutShareEncryption();
    for (const char *path : {"/usr/qorv/etc/.encrypt", "/volume1/secret", "/volume1/@secret@", "/volume1/vault",
                             "/run/qorvemu/proc/mounts", "/tmp/.exportkey.secret"}) {
        fixture::RemoveTree(path);
    }
    fixture::MakeDirs("/volume1/secret");
    fixture::MakeDirs("/volume1/@secret@");
    fixture::MakeDirs(kDir, 0700);
}

// The backups of the share "secret" in the key folder.
std::vector<std::string> Backups(const std::string &name = "secret")
{
    // Lists the key folder and keeps entries that begin with the name and '@'. The prefix test is
    // case-sensitive, so "Secret@..." does not count for "secret".
    std::vector<std::string> found;
    FILE *fp = popen(("ls " + kDir + " 2>/dev/null").c_str(), "r");
    char line[512];
    while (fp && fgets(line, sizeof(line), fp)) {
        std::string entry(line, strcspn(line, "\n"));
        if (entry.rfind(name + "@", 0) == 0) {
            found.push_back(kDir + "/" + entry);
        }
    }
    if (fp) {
        pclose(fp);
    }
    return found;
}

// lstat reports a symlink's own size rather than its target's; a missing path gives -1.
long Size(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The wrap pass must equal the fixture's MD5-crypt of the name. A 10-byte buffer is too small and
// fails with ERR_BUFFER_SIZE.
TEST(ShareEncryptionWrapPass, IsTheMd5CryptOfTheNameUnderTheConfiguredSalt)
{
    LayOut();
    char szBuf[128];
    ASSERT_EQ(ShareEncryptionWrapPassGet("secret", szBuf, sizeof(szBuf)), 0);
    EXPECT_EQ(std::string(szBuf), WrapPass("secret"));
    EXPECT_EQ(std::string(szBuf).substr(0, 12), std::string(fixture::kShareEncSalt) + "$");
    EXPECT_EQ(ShareEncryptionWrapPassGet("secret", szBuf, 10), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);

    // A setting others can write is refused; a missing one is an error.
    chmod("/etc/qorvshareenc.conf", 0644);
    EXPECT_EQ(ShareEncryptionWrapPassGet("secret", szBuf, sizeof(szBuf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT);
    // The file is now 0600, so this refusal comes from the salt value itself.
    fixture::WriteFile("/etc/qorvshareenc.conf", "wrap_salt=\"$1$short\"\n", 0600);
    EXPECT_EQ(ShareEncryptionWrapPassGet("secret", szBuf, sizeof(szBuf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT);
    unlink("/etc/qorvshareenc.conf");
    EXPECT_EQ(ShareEncryptionWrapPassGet("secret", szBuf, sizeof(szBuf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_EXIST);
}

// Plain mode wraps the pass phrase itself, giving a file of QORV_ENC_PLAIN_KEY_SIZE; hashed mode
// wraps its MD5-crypt, giving QORV_ENC_HASHED_KEY_SIZE. The first save also leaves one backup
// identical to the key file and logs a first-mount line.
TEST(ShareEncryptionKeySave, WrapsThePassPhraseOrItsHashAndKeepsOneBackup)
{
    LayOut();
    ActionRequest plain(QORV_ENC_KEY_PLAIN);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_SAVE, &plain.a), 0);
    EXPECT_EQ(std::string(plain.a.szKeyPath), kKey);
    EXPECT_EQ(Size(kKey), QORV_ENC_PLAIN_KEY_SIZE);
    EXPECT_EQ(fixture::UnwrapKey(kKey, WrapPass("secret")), kPass);
    std::vector<std::string> backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fixture::ReadFile(backups[0]), fixture::ReadFile(kKey));
    EXPECT_TRUE(fixture::SyslogHas("first mount enc share[secret]"));

    ActionRequest hashed(QORV_ENC_KEY_HASHED);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_SAVE, &hashed.a), 0);
    EXPECT_EQ(Size(kKey), QORV_ENC_HASHED_KEY_SIZE);
    EXPECT_EQ(fixture::UnwrapKey(kKey, WrapPass("secret")), fixture::Md5Crypt(kPass));
    // The plain backup does not fit a hashed key file: removed.
    EXPECT_TRUE(Backups().empty());

    // Read back: the plain pass phrase of the key file is stored hashed.
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    // Read-back mode needs no pass phrase in the request. It takes the plain one from the key file
    // and wraps it again as its hash.
    ActionRequest readBack(QORV_ENC_KEY_READBACK, "");
    ASSERT_EQ(ShareEncryptionKeySave(&readBack.a), 0);
    EXPECT_EQ(fixture::UnwrapKey(kKey, WrapPass("secret")), fixture::Md5Crypt(kPass));
    EXPECT_EQ(readBack.a.szPassphrase, std::string());

    // Mode 7 is not a key mode and is refused with ERR_BAD_PARAMETER.
    ActionRequest bad(7);
    EXPECT_EQ(ShareEncryptionKeySave(&bad.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// In plain and hashed modes, a backup of the same kind stays. Plain mode replaces a hashed backup
// with a copy of the new key, hashed mode removes a plain one, and both remove junk. Read back
// replaces a plain backup but leaves hashed and junk ones. Export leaves the folder alone.
TEST(ShareEncryptionKeySave, BackupFollowsTheKindOfTheKeyFile)
{
    struct Case {
        int mode;
        const char *backup;  // "plain", "hashed" or "junk"
        const char *outcome; // "stays", "replaced", "removed"
    } cases[] = {
        {QORV_ENC_KEY_PLAIN, "hashed", "replaced"},   {QORV_ENC_KEY_PLAIN, "plain", "stays"},
        {QORV_ENC_KEY_PLAIN, "junk", "removed"},      {QORV_ENC_KEY_HASHED, "hashed", "stays"},
        {QORV_ENC_KEY_HASHED, "plain", "removed"},    {QORV_ENC_KEY_HASHED, "junk", "removed"},
        {QORV_ENC_KEY_READBACK, "plain", "replaced"}, {QORV_ENC_KEY_READBACK, "hashed", "stays"},
        {QORV_ENC_KEY_READBACK, "junk", "stays"},     {QORV_ENC_KEY_EXPORT, "junk", "stays"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.backup);
        // Each row starts from an empty key folder, so the only backup is the one written below,
        // and kKey is a plain wrapped key before the save.
        LayOut();
        fixture::RemoveTree(kDir);
        fixture::MakeDirs(kDir, 0700);
        // A backup name, the share name then '@' and a number, which Backups matches.
        const std::string old = kDir + "/secret@1700000000";
        std::string kind = c.backup;
        if (kind == "plain") {
            fixture::WrapKey(old, kPass, WrapPass("secret"));
        } else if (kind == "hashed") {
            fixture::WrapKey(old, fixture::Md5Crypt(kPass), WrapPass("secret"));
        } else {
            fixture::WriteFile(old, "0123456789");
        }
        const std::string before = fixture::ReadFile(old);
        fixture::WrapKey(kKey, kPass, WrapPass("secret"));
        ActionRequest r(c.mode);
        ASSERT_EQ(ShareEncryptionKeySave(&r.a), 0);
        std::vector<std::string> backups = Backups();
        std::string outcome = c.outcome;
        if (outcome == "stays") {
            ASSERT_EQ(backups, std::vector<std::string>{old});
            EXPECT_EQ(fixture::ReadFile(old), before);
        } else if (outcome == "removed") {
            EXPECT_TRUE(backups.empty());
        } else {
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_NE(backups[0], old);
            EXPECT_EQ(fixture::ReadFile(backups[0]), fixture::ReadFile(kKey));
        }
    }
}

TEST(ShareEncryptionKeySave, ExportFileIsMadeAfreshForRootOnly)
{
    LayOut();
    const std::string exportPath = "/tmp/.exportkey.secret";
    fixture::WriteFile("/tmp/victim", "keep me");
    unlink(exportPath.c_str());
    // A symlink is planted where the export file will go. Its target must keep its text, showing
    // the export is written as a new file, not through the link.
    ASSERT_EQ(symlink("/tmp/victim", exportPath.c_str()), 0);
    ActionRequest r(QORV_ENC_KEY_EXPORT);
    ASSERT_EQ(ShareEncryptionKeySave(&r.a), 0);
    EXPECT_EQ(std::string(r.a.szKeyPath), exportPath);
    EXPECT_EQ(fixture::ReadFile("/tmp/victim"), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(exportPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Wrapped with the salt text itself, so another system with the same
    // salt can open it.
    EXPECT_EQ(fixture::UnwrapKey(exportPath, fixture::kShareEncSalt), kPass);
    EXPECT_FALSE(fixture::Exists(kKey));
}

// The key file holds the plain pass phrase. Plain mode compares it directly and hashed mode
// compares a hash, so hashed mode mismatches here. Modes 0 and 6 are refused.
TEST(ShareEncryptionKeyVerify, ComparesThePassPhraseByMode)
{
    LayOut();
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    struct Case {
        int mode;
        const char *pass;
        uint32_t status;
        int ret;
        int err;
    } plainCases[] = {
        {QORV_ENC_KEY_PLAIN, kPass, 0x2, 0, 0},
        {QORV_ENC_KEY_PLAIN, "open sesame!", 0x2, -1, ERR_ENC_KEY_MISMATCH},
        {QORV_ENC_KEY_BY_SHARE, kPass, 0x6, 0, 0}, // decrypted at start: plain
        {QORV_ENC_KEY_HASHED, kPass, 0x2, -1, ERR_ENC_KEY_MISMATCH},
        {0, kPass, 0x2, -1, ERR_BAD_PARAMETER},
        {6, kPass, 0x2, -1, ERR_BAD_PARAMETER},
    };
    for (const Case &c : plainCases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.pass);
        ActionRequest r(c.mode, c.pass, c.status);
        EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_VERIFY, &r.a), c.ret);
        // Success rows expect code 0 even right after a failing row, so a successful verify leaves
        // no earlier code behind.
        EXPECT_EQ(QLIBCErrGet(), c.err);
    }
    // Read back takes the pass phrase out of the key file and fills it into the request.
    ActionRequest readBack(QORV_ENC_KEY_READBACK, "");
    ASSERT_EQ(ShareEncryptionKeyVerify(&readBack.a), 0);
    EXPECT_STREQ(readBack.a.szPassphrase, kPass);

    fixture::WrapKey(kKey, fixture::Md5Crypt(kPass), WrapPass("secret"));
    // With status 0x2, which has no automatic-decryption bit, by-share mode compares the hash, and
    // the key file now holds it.
    ActionRequest hashed(QORV_ENC_KEY_BY_SHARE, kPass, 0x2);
    EXPECT_EQ(ShareEncryptionKeyVerify(&hashed.a), 0);
    ActionRequest wrong(QORV_ENC_KEY_HASHED, "guess");
    EXPECT_EQ(ShareEncryptionKeyVerify(&wrong.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISMATCH);

    // A key file wrapped under another salt does not open.
    fixture::WrapKey(kKey, kPass, fixture::Md5Crypt("secret", "$1$othersal"));
    ActionRequest other(QORV_ENC_KEY_PLAIN);
    EXPECT_EQ(ShareEncryptionKeyVerify(&other.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISMATCH);
}

// The backup's name is capitalised, yet it repairs the key of "secret". The data file makes the
// lower folder non-empty, which blocks making a fresh key.
TEST(ShareEncryptionKeyVerify, RepairsTheKeyFileFromTheBackup)
{
    LayOut();
    const std::string backup = kDir + "/Secret@1700000000";
    fixture::WrapKey(backup, fixture::Md5Crypt(kPass), WrapPass("secret"));
    fixture::WriteFile("/volume1/@secret@/ECRYPTFS_FNEK_ENCRYPTED.data", "ciphertext");

    // Missing key file: the backup of the mode's size comes back.
    ActionRequest r(QORV_ENC_KEY_HASHED);
    ASSERT_EQ(ShareEncryptionKeyVerify(&r.a), 0);
    EXPECT_EQ(fixture::ReadFile(kKey), fixture::ReadFile(backup));
    EXPECT_TRUE(fixture::SyslogHas("not found, dump [" + backup + "] back"));

    // A hashed key file that is not 74 bytes long is replaced first.
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    // The key file just written has the plain size, so hashed mode takes it as damaged and
    // restores the backup, logging a size error.
    ActionRequest sized(QORV_ENC_KEY_HASHED);
    ASSERT_EQ(ShareEncryptionKeyVerify(&sized.a), 0);
    EXPECT_EQ(Size(kKey), QORV_ENC_HASHED_KEY_SIZE);
    EXPECT_TRUE(fixture::SyslogHas("size error! dump [" + backup + "] back"));

    // Read back has nothing to repair from.
    unlink(kKey.c_str());
    ActionRequest readBack(QORV_ENC_KEY_READBACK, "");
    EXPECT_EQ(ShareEncryptionKeyVerify(&readBack.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISSING);
}

// Without key file and backup, a key is made from the pass phrase only while the lower folder
// holds no encrypted data. Otherwise ERR_ENC_KEY_MISSING is returned and neither file is written.
TEST(ShareEncryptionKeyVerify, MissingKeyWithoutBackupIsMadeOnlyForAnEmptyStore)
{
    LayOut();
    // A new share: nothing is stored yet, so the pass phrase becomes its key.
    ActionRequest fresh(QORV_ENC_KEY_PLAIN);
    ASSERT_EQ(ShareEncryptionKeyVerify(&fresh.a), 0);
    EXPECT_EQ(fixture::UnwrapKey(kKey, WrapPass("secret")), kPass);
    EXPECT_EQ(Backups().size(), 1u);

    // Data under some key: an unchecked pass phrase must not be taken.
    unlink(kKey.c_str());
    unlink(Backups()[0].c_str());
    fixture::WriteFile("/volume1/@secret@/ECRYPTFS_FNEK_ENCRYPTED.data", "ciphertext");
    ActionRequest used(QORV_ENC_KEY_PLAIN, "any guess");
    EXPECT_EQ(ShareEncryptionKeyVerify(&used.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISSING);
    EXPECT_FALSE(fixture::Exists(kKey));
    EXPECT_TRUE(Backups().empty());

    // A backup of the other kind does not repair a plain key file.
    fixture::WrapKey(kDir + "/secret@1700000000", fixture::Md5Crypt(kPass), WrapPass("secret"));
    // In hashed mode the same hashed backup is of the right kind, and it restores the key.
    ActionRequest wrongKind(QORV_ENC_KEY_HASHED);
    EXPECT_EQ(ShareEncryptionKeyVerify(&wrongKind.a), 0);
    unlink(kKey.c_str());
    unlink((kDir + "/secret@1700000000").c_str());
    // A four-byte junk backup matches no key size, and encrypted data exists, so plain mode has
    // nothing to repair from.
    fixture::WriteFile(kDir + "/secret@1700000000", "junk");
    ActionRequest junk(QORV_ENC_KEY_PLAIN);
    EXPECT_EQ(ShareEncryptionKeyVerify(&junk.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISSING);
}

// Export mode, with a key path in the request, verifies an uploaded file wrapped under the bare
// salt. Its pass phrase must match the share's own hashed key file. On success the pass phrase is
// filled in, the upload is removed and the key path is turned to the share's key file.
TEST(ShareEncryptionKeyVerify, ImportsAKeyThatOpensTheSharesOwnKeyFile)
{
    LayOut();
    fixture::WrapKey(kKey, fixture::Md5Crypt(kPass), WrapPass("secret"));
    const std::string import = "/tmp/upload.key";
    fixture::WrapKey(import, kPass, fixture::kShareEncSalt);
    ActionRequest r(QORV_ENC_KEY_EXPORT, "", 0x2);
    strcpy(r.a.szKeyPath, import.c_str());
    ASSERT_EQ(ShareEncryptionKeyVerify(&r.a), 0);
    EXPECT_STREQ(r.a.szPassphrase, kPass);
    EXPECT_FALSE(fixture::Exists(import));
    EXPECT_EQ(std::string(r.a.szKeyPath), kKey);

    fixture::WrapKey(import, "another pass", fixture::kShareEncSalt);
    ActionRequest other(QORV_ENC_KEY_EXPORT, "", 0x2);
    strcpy(other.a.szKeyPath, import.c_str());
    EXPECT_EQ(ShareEncryptionKeyVerify(&other.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISMATCH);

    // An export of a system with another salt does not unwrap.
    fixture::WrapKey(import, kPass, "$1$othersal");
    ActionRequest foreign(QORV_ENC_KEY_EXPORT, "", 0x2);
    strcpy(foreign.a.szKeyPath, import.c_str());
    EXPECT_EQ(ShareEncryptionKeyVerify(&foreign.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISMATCH);
}

// The export action writes two header lines, a blank line and the export file's bytes to standard
// output, then deletes the file. A second call finds no file and fails with ERR_NOT_EXIST.
TEST(ShareEncryptionExport, SendsTheExportFileAsADownloadAndRemovesIt)
{
    LayOut();
    // The pass phrase is long enough for the export file to pass 64 bytes, as the check below
    // requires.
    ActionRequest save(QORV_ENC_KEY_EXPORT, "a pass phrase long enough for two chunks");
    ASSERT_EQ(ShareEncryptionKeySave(&save.a), 0);
    const std::string key = fixture::ReadFile("/tmp/.exportkey.secret");
    ASSERT_GT(key.size(), 64u); // more than one chunk

    // Standard output is pointed at /tmp/out for both calls, then restored. The flushes before
    // each switch keep buffered text in the right file.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open("/tmp/out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    ActionRequest r;
    int ret = QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_EXPORT, &r.a);
    int retMissing = QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_EXPORT, &r.a);
    int errMissing = QLIBCErrGet();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/out"), "Content-Type:application/octet-stream\n"
                                             "Content-Disposition:inline; filename=\"secret.key\"\n\n" +
                                                 key);
    EXPECT_FALSE(fixture::Exists("/tmp/.exportkey.secret"));
    EXPECT_EQ(retMissing, -1);
    EXPECT_EQ(errMissing, ERR_NOT_EXIST);
}

// Locking a share with status 0x2 runs umount -fk on the mount folder and removes the folder. It
// then searches the user key ring for the mount key and the file-name key and unlinks each, and
// sets status 0x3.
TEST(ShareEncryptionLock, UnmountsAndDropsOnlyTheSharesKeys)
{
    LayOut();
    // Mounted by the stand-in: the emulated mount table lists the share.
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    ActionRequest mounted(QORV_ENC_KEY_PLAIN, kPass, 0x3);
    // Mounting first puts the share in the emulated mount table. Mounting moves status from 0x3 to
    // 0x2.
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &mounted.a), 0);
    ASSERT_EQ(mounted.share.status, 0x2u);

    ActionRequest r(QORV_ENC_KEY_PLAIN, kPass, 0x2);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_LOCK, &r.a), 0);
    EXPECT_EQ(r.share.status, 0x3u);
    EXPECT_FALSE(fixture::Exists("/volume1/secret"));
    using Calls = std::vector<std::vector<std::string>>;
    EXPECT_EQ(fixture::ToolCalls("/bin/umount"), (Calls{{"-fk", "/volume1/secret"}}));
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/sbin/keyctl"),
              (Calls{{"search", "@u", "user", fixture::kMountEcryptfsSig},
                     {"unlink", "4711", "@u"},
                     {"search", "@u", "user", fixture::kMountEcryptfsFnekSig},
                     {"unlink", "4711", "@u"}}));

    // Locked already: nothing to do.
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_LOCK, &r.a), 0);
    // A second lock, on status 0x3, calls no umount. A share with status 0, not encrypted, is
    // refused without one and logged as not decrypted.
    EXPECT_EQ(fixture::ToolCalls("/bin/umount").size(), 1u);
    ActionRequest plainShare(QORV_ENC_KEY_PLAIN, kPass, 0x0);
    ASSERT_EQ(ShareEncryptionLock(&plainShare.a), 0);
    EXPECT_EQ(fixture::ToolCalls("/bin/umount").size(), 1u);
    EXPECT_TRUE(fixture::SyslogHas("[secret] is not a decrypted share."));
}

TEST(ShareEncryptionMount, PassPhraseReachesTheMountToolOnlyOnItsInput)
{
    LayOut();
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    fixture::RemoveTree("/volume1/secret");
    fixture::RemoveTree("/volume1/@secret@");
    ActionRequest r(QORV_ENC_KEY_PLAIN, kPass, 0x3);
    r.a.nKeyBytes = 16;
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &r.a), 0);
    EXPECT_EQ(r.share.status, 0x2u);
    EXPECT_EQ(r.share.cbEncKey, 16);
    auto calls = fixture::ToolCalls("/usr/qorv/sbin/mount.ecryptfs");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{
                            "/volume1/@secret@", "/volume1/secret", "-o",
                            "key=passphrase:passphrase_passwd_fd=0,ecryptfs_cipher=aes,ecryptfs_key_bytes=16,"
                            "ecryptfs_passthrough=n,no_sig_cache,ecryptfs_enable_filename_crypto=y"}));
    // What mount.ecryptfs read on its input: one line carrying the pass phrase.
    EXPECT_EQ(fixture::ReadFile(fixture::kMountEcryptfsInput), std::string("passphrase_passwd=") + kPass + "\n");
    for (const char *dir : {"/volume1/secret", "/volume1/@secret@"}) {
        struct stat st;
        ASSERT_EQ(stat(dir, &st), 0) << dir;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0777u);
    }

    // Any key length but 16 mounts with 32.
    ActionRequest odd(QORV_ENC_KEY_PLAIN, kPass, 0x3);
    odd.a.nKeyBytes = 24;
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &odd.a), 0);
    // The second recorded call, and its fourth argument, the option string.
    EXPECT_NE(fixture::ToolCalls("/usr/qorv/sbin/mount.ecryptfs")[1][3].find("ecryptfs_key_bytes=32,"),
              std::string::npos);

    // A wrong pass phrase, or a share that is not locked, mounts nothing.
    ActionRequest wrong(QORV_ENC_KEY_PLAIN, "guess", 0x3);
    // A wrong pass phrase fails before any mount and keeps the locked status. An already unlocked
    // share returns 0 without a call, so the count stays at the two calls above.
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &wrong.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISMATCH);
    EXPECT_EQ(wrong.share.status, 0x3u);
    ActionRequest open(QORV_ENC_KEY_PLAIN, kPass, 0x2);
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &open.a), 0);
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/sbin/mount.ecryptfs").size(), 2u);

    // A mount tool that fails is a failed mount.
    fixture::FakeTool("/usr/qorv/sbin/mount.ecryptfs", "", 1, "cat > /dev/null");
    ActionRequest failing(QORV_ENC_KEY_PLAIN, kPass, 0x3);
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &failing.a), -1);
    EXPECT_EQ(failing.share.status, 0x3u);
}

// Collects the old name and status of each record the registered store receives. It is global
// because the store is a plain function.
std::vector<std::pair<std::string, uint32_t>> g_stored;
int StoreRecord(const char *szOldName, PQORVSHARE pShare)
{
    g_stored.emplace_back(szOldName, pShare->status);
    return 0;
}

// With no record in the request, the mount fetches share "secret" from the share set and stores
// the result afterwards.
TEST(ShareEncryptionMount, AFetchedRecordIsStoredThroughTheShareSet)
{
    fixture::LayOutShareVolumes(
        fixture::SmbGlobal() +
            "[secret]\n\tcomment=secret\n\tpath=/volume1/secret\n\twriteable=yes\n\tencryption=show\n",
        {{"/volume1"}});
    LayOut();
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    ActionRequest r(QORV_ENC_KEY_PLAIN, kPass);
    r.a.pShare = nullptr;
    // A registered store gets the record.
    ShareEncryptionStoreRegister(StoreRecord);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &r.a), 0);
    ASSERT_EQ(g_stored.size(), 1u);
    EXPECT_EQ(g_stored[0], (std::pair<std::string, uint32_t>{"secret", 0x2}));
    // Nothing registered: the share set stores the mounted status.
    ShareEncryptionStoreRegister(nullptr);
    PQORVSHARE pStored = nullptr;
    // The first mount's result went to the registered store, so the share set still holds 0x3,
    // read from the section's "encryption=show".
    ASSERT_EQ(QORVShareGet("secret", &pStored), 0);
    EXPECT_EQ(pStored->status, 0x3u);
    QORVShareFree(pStored);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &r.a), 0) << std::hex << QLIBCErrGet();
    pStored = nullptr;
    ASSERT_EQ(QORVShareGet("secret", &pStored), 0);
    EXPECT_EQ(pStored->status, 0x2u);
    QORVShareFree(pStored);
}

// Mount and lock run the hook with --pre and --post. SHARE_NAME, SHARE_PATH and ENC_ACTION
// (decrypt or encrypt) are in its environment, and RESULT is 0 before the action and the action's
// return after it. A failed mount still runs its post hook, with -1.
TEST(ShareEncryptionHooks, SeeLockAndMountWithTheirResult)
{
    LayOut();
    fixture::Hook hook;
    hook.answer = "2.0";
    fixture::PluginHook("share_encryption_action", "watch", hook);
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    ActionRequest wrong(QORV_ENC_KEY_PLAIN, "guess", 0x3);
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_MOUNT, &wrong.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ENC_KEY_MISMATCH); // the hooks leave the action's code
    ActionRequest r(QORV_ENC_KEY_PLAIN, kPass, 0x2);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_LOCK, &r.a), 0);

    std::vector<fixture::HookRun> runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 4u);
    const struct {
        const char *arg;
        const char *action;
        const char *result;
    } expected[] = {
        {"--pre", "decrypt", "0"}, {"--post", "decrypt", "-1"}, {"--pre", "encrypt", "0"}, {"--post", "encrypt", "0"}};
    // Runs are in call order: the failed mount's two, then the lock's two.
    for (size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].args, std::vector<std::string>{expected[i].arg});
        EXPECT_EQ(runs[i].env["SHARE_NAME"], "secret");
        EXPECT_EQ(runs[i].env["SHARE_PATH"], "/volume1/secret");
        EXPECT_EQ(runs[i].env["ENC_ACTION"], expected[i].action);
        EXPECT_EQ(runs[i].env["RESULT"], expected[i].result);
    }
    // Other actions run no hooks.
    ActionRequest verify(QORV_ENC_KEY_PLAIN);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_VERIFY, &verify.a), 0);
    EXPECT_EQ(fixture::HookRuns().size(), 4u);
}

// An action that succeeds leaves the error record as the caller had it,
// with hooks around it or not.
TEST(ShareEncryptionAction, SuccessLeavesTheErrorRecord)
{
    // Path get runs no hooks and lock runs them. Neither success may change the code set to 0x7777
    // beforehand.
    LayOut();
    fixture::Hook hook;
    hook.answer = "2.0";
    fixture::PluginHook("share_encryption_action", "watch", hook);
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    ActionRequest path(QORV_ENC_KEY_PLAIN);
    QLIBCErrSetCode(0x7777);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_PATH_GET, &path.a), 0);
    EXPECT_EQ(QLIBCErrGet(), 0x7777) << "without hooks";
    ActionRequest r(QORV_ENC_KEY_PLAIN, kPass, 0x2);
    QLIBCErrSetCode(0x7777);
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_LOCK, &r.a), 0);
    EXPECT_EQ(QLIBCErrGet(), 0x7777) << "with hooks";
}

// The old name comes from the record and the new one from the request. The key file and every
// backup are moved and wrapped again under the new name's wrap pass.
TEST(ShareEncryptionRename, CarriesKeyAndBackupToTheNewName)
{
    LayOut();
    fixture::WrapKey(kKey, kPass, WrapPass("secret"));
    fixture::WrapKey(kDir + "/secret@1700000000", kPass, WrapPass("secret"));
    ActionRequest r;
    strcpy(r.a.szName, "vault");
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_RENAME, &r.a), 0);
    EXPECT_FALSE(fixture::Exists(kKey));
    EXPECT_EQ(fixture::UnwrapKey(kDir + "/vault", WrapPass("vault")), kPass);
    EXPECT_EQ(Backups("secret"), std::vector<std::string>{});
    EXPECT_EQ(Backups("vault"), std::vector<std::string>{kDir + "/vault@1700000000"});
    EXPECT_EQ(fixture::UnwrapKey(kDir + "/vault@1700000000", WrapPass("vault")), kPass);

    // The same name: nothing to do. No old record: refused.
    ActionRequest same;
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_RENAME, &same.a), 0);
    ActionRequest none;
    none.a.pShare = nullptr;
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_RENAME, &none.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // No key file to carry.
    ActionRequest missing;
    strcpy(missing.a.szName, "other");
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_RENAME, &missing.a), -1);
}

// For each keep flag, a locked share with no mount folder gets the lower folder's content moved to
// the share path, and "@secret@" is gone. fKeepKey 1 keeps the key file and its backup; 0 removes
// both.
TEST(ShareEncryptionRemove, PutsTheLowerFolderInPlaceAndDropsOrKeepsTheKey)
{
    for (int fKeep : {0, 1}) {
        SCOPED_TRACE(fKeep);
        LayOut();
        fixture::RemoveTree("/volume1/secret");
        fixture::WriteFile("/volume1/@secret@/data", "ciphertext");
        fixture::WrapKey(kKey, kPass, WrapPass("secret"));
        fixture::WrapKey(kDir + "/secret@1700000000", kPass, WrapPass("secret"));
        ActionRequest r(QORV_ENC_KEY_PLAIN, kPass, 0x3);
        r.a.fKeepKey = fKeep;
        ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_REMOVE, &r.a), 0);
        EXPECT_EQ(fixture::ReadFile("/volume1/secret/data"), "ciphertext");
        EXPECT_FALSE(fixture::Exists("/volume1/@secret@"));
        EXPECT_EQ(fixture::Exists(kKey), fKeep == 1);
        EXPECT_EQ(Backups().size(), fKeep ? 1u : 0u);
    }
    ActionRequest none;
    none.a.pShare = nullptr;
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_REMOVE, &none.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// Null requests, empty names and names holding path parts fail with ERR_BAD_PARAMETER, and unknown
// action 9 fails with ERR_EXTERNAL and a log line. A pass phrase holding a line feed is refused
// before any key file is written.
TEST(ShareEncryptionAction, RefusesBadRequests)
{
    LayOut();
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_PATH_GET, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    ActionRequest r;
    EXPECT_EQ(QORVShareEncryptionAction(9, &r.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_EXTERNAL);
    EXPECT_TRUE(fixture::SyslogHas("Unknown action: 9"));
    r.a.szName[0] = '\0';
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_PATH_GET, &r.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // A name is a file name in the key folder and in "/tmp".
    for (const char *szName : {"../etc/passwd", "..", "a/b"}) {
        SCOPED_TRACE(szName);
        ActionRequest named;
        strcpy(named.a.szName, szName);
        EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_SAVE, &named.a), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(ShareEncryptionKeyVerify(&named.a), -1);
    }
    // A line feed would end the pass phrase on the wrap tool's input early.
    ActionRequest lines(QORV_ENC_KEY_PLAIN, "abc\nknown wrapping");
    EXPECT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_SAVE, &lines.a), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_FALSE(fixture::Exists(kKey));
    // For the share path "/volume1/secret", path get returns the lower folder "/volume1/@secret@".
    ActionRequest path;
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_PATH_GET, &path.a), 0);
    EXPECT_STREQ(path.a.szEncPath, "/volume1/@secret@");
}

} // namespace
