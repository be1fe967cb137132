#include "fixture_shareenc.h"

#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "fixture.h"

namespace fixture
{

const char kShareEncSalt[] = "$1$Qv7.tEst";
const char kMountEcryptfsInput[] = "/run/fake/mount.ecryptfs.stdin";
const char kMountEcryptfsSig[] = "0123456789abcdef";
const char kMountEcryptfsFnekSig[] = "fedcba9876543210";

namespace
{

// Standard input comes from a file rather than a pipe, so popen only has to read. Standard error
// is thrown away, so a failing tool shows only what it printed on standard output.
std::string Run(const std::string &cmd, const std::string &input)
{
    std::string in = "/run/fake/shareenc.in";
    WriteFile(in, input, 0600);
    std::string full = cmd + " < " + in + " 2>/dev/null";
    FILE *fp = popen(full.c_str(), "r");
    if (!fp) {
        throw std::runtime_error("popen " + cmd);
    }
    std::string out;
    char buf[256];
    size_t cb;
    // Reads until end of file, in pieces of up to 256 bytes.
    while ((cb = fread(buf, 1, sizeof(buf), fp)) > 0) {
        out.append(buf, cb);
    }
    pclose(fp);
    unlink(in.c_str());
    return out;
}

} // namespace

void LayOutShareEncryption()
{
    if (!InSandbox()) {
        throw std::runtime_error("outside the sandbox");
    }
    WriteFile("/etc/qorvshareenc.conf", std::string("wrap_salt=\"") + kShareEncSalt + "\"\n", 0600);
    chmod("/etc/qorvshareenc.conf", 0600);
    MakeDirs("/usr/qorv/sbin");
    for (const char *tool : {"wrap", "unwrap", "rewrap"}) {
        std::string link = std::string("/usr/qorv/sbin/ecryptfs-") + tool + "-passphrase";
        // symlink fails when the link already exists, so a layout repeated in the same sandbox
        // removes the old link first.
        unlink(link.c_str());
        if (symlink((std::string("/usr/bin/ecryptfs-") + tool + "-passphrase").c_str(), link.c_str()) != 0) {
            throw std::runtime_error("symlink " + link);
        }
    }
    FakeTool("/usr/qorv/sbin/mount.ecryptfs", "", 0,
             std::string("cat > ") + kMountEcryptfsInput +
                 "\n"
                 "mkdir -p /run/qorvemu/proc\n"
                 "echo \"$1 $2 ecryptfs rw,ecryptfs_sig=" +
                 kMountEcryptfsSig + ",ecryptfs_fnek_sig=" + kMountEcryptfsFnekSig +
                 ",ecryptfs_cipher=aes,ecryptfs_key_bytes=32 0 0\" >> /run/qorvemu/proc/mounts");
    FakeTool("/usr/qorv/sbin/keyctl", "4711\n");
    FakeTool("/bin/umount");
}

std::string Md5Crypt(const std::string &text, const std::string &salt)
{
    // crypt_r requires the structure to be zeroed before its first use; the empty braces zero it.
    struct crypt_data data {
    };
    const char *szHash = crypt_r(text.c_str(), salt.c_str(), &data);
    if (!szHash) {
        throw std::runtime_error("crypt");
    }
    return szHash;
}

long WrapKey(const std::string &path, const std::string &text, const std::string &wrapPass)
{
    // The tool reads the text and then the wrapping passphrase, one per line. The path is wrapped
    // in single quotes for the shell. The result is the file's size, or -1 when no file was made.
    Run("/usr/bin/ecryptfs-wrap-passphrase '" + path + "'", text + "\n" + wrapPass + "\n");
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

std::string UnwrapKey(const std::string &path, const std::string &wrapPass)
{
    // The result is the text between the first and second line feeds of the output, so "x\nkey\n"
    // gives "key". Output with fewer than two line feeds gives "".
    std::string out = Run("/usr/bin/ecryptfs-unwrap-passphrase '" + path + "'", wrapPass);
    size_t nl = out.find('\n');
    if (nl == std::string::npos) {
        return "";
    }
    size_t end = out.find('\n', nl + 1);
    return end == std::string::npos ? "" : out.substr(nl + 1, end - nl - 1);
}

} // namespace fixture
