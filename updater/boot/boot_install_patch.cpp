// Installs the patch's new boot images into the boot partition and gives
// the partition a manifest of exactly those images: the patch manifest's
// lines whose file name is the image's, collected in "/tmp/checksum.qorv.tmp"
// and copied over the partition's "checksum.qorv" (not with fNoManifest,
// where the partition keeps its manifest).
//
// Every file is written beside the one it replaces and renamed over it, so
// a failure leaves each image either old or new, ready to be put back. A
// partition the space check found large enough only once each old image
// is gone (room exactly enough counts) has no room for that: the file is
// then written in place, while its copy saved in "qorvb@ckup" can put it
// back should the write stop half-way.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "boot_internal.h"
#include "boot_patch.h"
#include "checksum.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "updater.h"

namespace
{

bool ReadWhole(const char *szPath, std::string &text)
{
    FilePtr fp(fopen(szPath, "re"));
    if (!fp) {
        return false;
    }
    char buf[4096];
    size_t cb;
    while ((cb = fread(buf, 1, sizeof(buf), fp.get())) > 0) {
        text.append(buf, cb);
    }
    return !ferror(fp.get());
}

// The third field of a manifest entry line: fields are runs of anything but
// blanks and tabs.
std::string NameField(const std::string &line)
{
    size_t pos = 0;
    for (int field = 0; field < 3; ++field) {
        size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string::npos) {
            return "";
        }
        pos = line.find_first_of(" \t", start);
        if (field == 2) {
            return line.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        }
    }
    return "";
}

// Every entry line of the manifest that names exactly szFile.
std::string LinesOf(const std::string &manifest, const char *szFile)
{
    std::string found;
    for (size_t pos = 0; pos < manifest.size();) {
        size_t end = manifest.find('\n', pos);
        std::string line = manifest.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? manifest.size() : end + 1;
        if (!line.empty() && line[0] != '#' && NameField(line) == szFile) {
            found += line + "\n";
        }
    }
    return found;
}

// A work file of root's own: whatever was planted at its name in the
// shared "/tmp" is replaced, never written through, and cannot stop the
// installation.
bool WriteManifestWorkFile(const std::string &text)
{
    FdGuard fd(QLIBCFdOpenOwn(SZF_BOOT_MANIFEST_WORK, O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (fd.fd < 0) {
        return false;
    }
    for (size_t done = 0; done < text.size();) {
        ssize_t put = write(fd.fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return fd.Close() == 0;
}

// Where the backup saved the partition's copy of a file.
std::string SavedPath(const char *szFile)
{
    return std::string(gszVolumePath) + "/" + SZ_BOOT_BACKUP_DIR + "/" + szFile;
}

} // namespace

int QORVBootInstallPatch(int fNoManifest)
{
    unlink(SZF_BOOT_MANIFEST_WORK);
    std::string manifest, lines;
    bool fManifestRead = false, fManifestOk = false;
    for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
        const UPDTPatchInfo &row = gPatchInfo[i];
        if (!row.fneedupdate || strcmp(row.file, CHECKSUM_MANIFEST) == 0) {
            continue;
        }
        if (!fNoManifest) {
            if (!fManifestRead) {
                fManifestOk = ReadWhole(CHECKSUM_MANIFEST, manifest);
                fManifestRead = true;
            }
            std::string found = fManifestOk ? LinesOf(manifest, row.file) : "";
            if (found.empty()) {
                std::string szWhat = std::string(row.file) + " in " + CHECKSUM_MANIFEST;
                UPDT_MAIN_LOG("Fail to get checksum. [%s]", szWhat.c_str());
                return -1;
            }
            lines += found;
        }
        if (BootCopyOver(row.file, std::string(SZD_BOOT_MOUNT) + "/" + row.file, SavedPath(row.file)) != 0) {
            UPDT_MAIN_LOG("fail to install patch.");
            return -1;
        }
    }
    if (fNoManifest) {
        return 0;
    }
    std::string szManifest = std::string(SZD_BOOT_MOUNT) + "/" + CHECKSUM_MANIFEST;
    if (!WriteManifestWorkFile(lines) ||
        BootCopyOver(SZF_BOOT_MANIFEST_WORK, szManifest, SavedPath(CHECKSUM_MANIFEST)) != 0) {
        int err = errno;
        std::string szCommand = std::string("/bin/cp -f ") + SZF_BOOT_MANIFEST_WORK + " " + szManifest;
        errno = err;
        UPDT_MAIN_LOG("Cmd [%s] fail, ret = %d [%m]", szCommand.c_str(), -1);
        return -1;
    }
    return 0;
}
