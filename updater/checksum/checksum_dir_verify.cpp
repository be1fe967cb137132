// Walks the manifest "checksum.qorv" of a folder and checks every file it
// names: CRC and size (through the work file "/tmp/cksum.tmp") and the
// spot-check sum; a closing totals line must agree with the running sums.
//
// The CRC is computed in-process rather than by running cksum on a command
// line, so the names of the manifest never reach a shell; the work file is
// replaced by rename(), never opened through a link planted in its place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checksum.h"
#include "checksum_internal.h"
#include "qlib_err.h"
#include "qlib_guard.h"

namespace
{

struct ManifestEntry {
    std::string szCrc;
    std::string szSize;
    std::string szName;
    std::string szField4;
    std::string szField5;
};

struct Totals {
    int64_t llSizes = 0;
    int64_t llField4 = 0;
    int64_t llField5 = 0;
};

int64_t Number(const std::string &text)
{
    return strtoll(text.c_str(), nullptr, 10);
}

bool ParseEntry(const char *szLine, ManifestEntry &e)
{
    const char *p = szLine;
    return ChecksumNextField(p, 15, e.szCrc) && ChecksumNextField(p, 15, e.szSize) &&
           ChecksumNextField(p, 255, e.szName) && ChecksumNextField(p, 15, e.szField4) &&
           ChecksumNextField(p, 15, e.szField5);
}

// "#" Qorvcksum <sum of sizes> <sum of field 4> <sum of field 5>
bool TotalsMatch(const char *szLine, const Totals &totals)
{
    const char *p = szLine + 1;
    std::string word, sizes, field4, field5;
    return ChecksumNextField(p, 15, word) && word == "Qorvcksum" && ChecksumNextField(p, 15, sizes) &&
           ChecksumNextField(p, 15, field4) && ChecksumNextField(p, 15, field5) && Number(sizes) == totals.llSizes &&
           Number(field4) == totals.llField4 && Number(field5) == totals.llField5;
}

// An empty folder planted at the work file's name would refuse the rename
// for good: it goes first. A folder that holds something stays its owner's,
// and the verification fails with a log line.
bool PutWorkFile(const char *szTemp)
{
    if (rename(szTemp, CHECKSUM_WORK_FILE) == 0) {
        return true;
    }
    if (errno == EISDIR && rmdir(CHECKSUM_WORK_FILE) == 0 && rename(szTemp, CHECKSUM_WORK_FILE) == 0) {
        return true;
    }
    QLIB_LOGERR("cannot put the work file in place at %s: %s", CHECKSUM_WORK_FILE, strerror(errno));
    return false;
}

bool WriteChecksumWorkFile(const std::string &text)
{
    char szTemp[] = "/tmp/cksum.XXXXXX";
    int fd = mkostemp(szTemp, O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool fOk = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    fOk = close(fd) == 0 && fOk;
    if (fOk && PutWorkFile(szTemp)) {
        return true;
    }
    unlink(szTemp);
    return false;
}

// What cksum would say of the file: CRC and size, "0 0" for devices and
// FIFOs, "0 <length>" for a symbolic link.
int ProduceWorkFile(const std::string &szPath, const struct stat &st)
{
    std::string text;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        text = "0 0\n";
    } else if (S_ISLNK(st.st_mode)) {
        text = "0 " + std::to_string(st.st_size) + "\n";
    } else {
        uint32_t ulCrc = 0;
        uint64_t cbSize = 0;
        if (QORVChecksumFileCrc(szPath.c_str(), &ulCrc, &cbSize) != 0) {
            return CHECKSUM_ERR_CKSUM;
        }
        text = std::to_string(ulCrc) + " " + std::to_string(cbSize) + "\n";
    }
    return WriteChecksumWorkFile(text) ? CHECKSUM_MATCH : CHECKSUM_ERR_CKSUM;
}

int VerifyEntry(const std::string &szFolder, const ManifestEntry &e)
{
    std::string szPath = szFolder + "/" + e.szName;
    struct stat st;
    if (lstat(szPath.c_str(), &st) != 0) {
        return CHECKSUM_ERR_STAT;
    }
    if (int code = ProduceWorkFile(szPath, st)) {
        return code;
    }
    int64_t llField4 = Number(e.szField4), llSum = 0;
    uint32_t ulSize = 0;
    if (int code = QORVChecksumSampleCheck(szPath.c_str(), &llField4, &llSum, &ulSize)) {
        return code;
    }
    if (Number(e.szField5) != llSum || Number(e.szSize) != static_cast<int64_t>(ulSize)) {
        return CHECKSUM_ERR_MISMATCH;
    }
    return QORVChecksumCrcCheck(e.szCrc.c_str(), e.szSize.c_str());
}

} // namespace

int QORVChecksumDirVerify(const char *szFolder, int fStrict)
{
    if (!szFolder) {
        return CHECKSUM_ERR_NO_FOLDER;
    }
    std::string szManifest = std::string(szFolder) + "/" + CHECKSUM_MANIFEST;
    FilePtr fp(fopen(szManifest.c_str(), "re"));
    if (!fp) {
        return CHECKSUM_ERR_OPEN;
    }
    Totals totals;
    bool fVerified = false;
    char szLine[512];
    for (;;) {
        if (!fgets(szLine, sizeof(szLine), fp.get())) {
            // Lines that could not be read were not verified.
            return fVerified && !fStrict && !ferror(fp.get()) ? CHECKSUM_MATCH : CHECKSUM_ERR_MISMATCH;
        }
        if (szLine[0] == '\0' || szLine[0] == '\n') {
            return CHECKSUM_ERR_MISMATCH;
        }
        if (szLine[0] == '#') {
            return fVerified && TotalsMatch(szLine, totals) ? CHECKSUM_MATCH : CHECKSUM_ERR_MISMATCH;
        }
        ManifestEntry e;
        if (!ParseEntry(szLine, e)) {
            return CHECKSUM_ERR_MISMATCH;
        }
        if (int code = VerifyEntry(szFolder, e)) {
            return code;
        }
        fVerified = true;
        // A last line without its line feed ends the walk here; no totals
        // line can follow it.
        if (feof(fp.get()) || ferror(fp.get())) {
            return !fStrict && !ferror(fp.get()) ? CHECKSUM_MATCH : CHECKSUM_ERR_MISMATCH;
        }
        totals.llSizes += Number(e.szSize);
        totals.llField4 += Number(e.szField4);
        totals.llField5 += Number(e.szField5);
    }
}
