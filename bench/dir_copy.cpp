// Copying a tree of 2,000 files (1 GiB, each with its named-attribute
// stream in "@eaDir") between two ext4 volumes with the folder copy, side
// by side with the least in-process copy of the same tree onto the same
// volume: a walk that creates each folder with its mode and copies each
// file (streams included) by sendfile() in 1 MiB chunks, then gives it its
// owner, mode and times, and the archive bit and stream-folder access
// rules that the appliance adds to every copy. Each round makes both
// copies (and one with "cp -a", for a second line) back to back. Every
// copy ends with a syncfs() of the destination volume, inside its timing,
// so that none pays for the dirty pages of the one before; the copies are
// removed and the volume synced again before each copy, outside the
// timing, and each copy is checked file by file against the tree after
// it. Goal: at most 1.2 times the reference, the median of the rounds'
// ratios.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench_main.h"
#include "bench_setup.h"
#include "platform.h"
#include "qlib_proc.h"
#include "qorv_copy.h"
#include "qorv_ea.h"

namespace
{

const char *const kSrc = "/volume1/share/tree";
const char *const kOurs = "/volume2/share/ours";
const char *const kReference = "/volume2/share/reference";
const char *const kCp = "/volume2/share/cp";
constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr size_t kFileSize = 512 * 1024 + 1000;
constexpr size_t kStreamSize = 300;

void MountExt4(const std::string &image, const char *szMount)
{
    mkdir("/tmp/images", 0755);
    // Inode tables and journal are written now, not by the kernel in the
    // background while the first rounds run.
    if (Spawn({"truncate", "-s", "1600M", image}) != 0 ||
        Spawn({"mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image}) != 0) {
        Fail(image.c_str());
    }
    mkdir(szMount, 0755);
    if (Spawn({"mount", "-o", "loop", image, szMount}) != 0) {
        Fail(szMount);
    }
}

// Writes back what the volume holds dirty: the end of every round.
void SyncVolume(const char *szMount)
{
    int fd = open(szMount, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || syncfs(fd) != 0 || close(fd) != 0) {
        Fail(szMount);
    }
}

void LayOut()
{
    MountExt4("/tmp/images/v1.img", "/volume1");
    MountExt4("/tmp/images/v2.img", "/volume2");
    mkdir("/volume1/share", 0777);
    mkdir(kSrc, 0755);
    mkdir("/volume2/share", 0777);
    std::mt19937_64 gen(7);
    std::string data(kFileSize, '\0');
    for (int d = 0; d < kFolders; ++d) {
        std::string folder = std::string(kSrc) + "/folder" + std::to_string(d);
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/@eaDir").c_str(), 0777);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            for (size_t i = 0; i < data.size(); i += 8) {
                uint64_t v = gen();
                memcpy(&data[i], &v, std::min<size_t>(8, data.size() - i));
            }
            std::string name = "file" + std::to_string(f) + ".dat";
            WriteFile((folder + "/" + name).c_str(), data, 0644);
            WriteFile((folder + "/@eaDir/" + name + "@QorvEAStream").c_str(), std::string(kStreamSize, 'a'), 0644);
        }
    }
    SyncVolume("/volume1");
}

// Every copy goes before every round (the volume holds one) and the
// removal is written back, so each round writes into the same nearly
// empty, clean volume.
void Clean()
{
    if (Spawn({"rm", "-rf", kOurs, kReference, kCp}) != 0) {
        Fail("rm -rf of the copies");
    }
    SyncVolume("/volume2");
}

// A copy's end, inside its timing: what it wrote is on the disk.
bool Synced(bool ok)
{
    SyncVolume("/volume2");
    return ok;
}

bool CopyFileData(const std::string &src, const std::string &dst, const struct stat &st, bool bArchive)
{
    int fdIn = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    int fdOut = open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    bool ok = fdIn >= 0 && fdOut >= 0;
    // In the kernel, as the folder copy moves data. A copy through a buffer
    // of this process was also measured: a third slower in the first round
    // after another kind of copy, which made the ratio depend on the order.
    ssize_t cb = 0;
    while (ok && (cb = sendfile(fdOut, fdIn, nullptr, QORV_COPY_CHUNK)) > 0) {
    }
    ok = ok && cb == 0;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && fchown(fdOut, st.st_uid, st.st_gid) == 0 && fchmod(fdOut, st.st_mode & 07777) == 0 &&
         futimens(fdOut, times) == 0;
    // A new file is marked for the next backup, through the same platform
    // call as the folder copy's, so both pay alike for its stand-in.
    ok = ok && (!bArchive || PLATFcntlSmbAttr(fdOut, PLAT_F_SETSMB_ARCHIVE) == 0);
    if (fdIn >= 0) {
        close(fdIn);
    }
    if (fdOut >= 0) {
        ok = close(fdOut) == 0 && ok;
    }
    return ok;
}

// The reference: every folder and file of the tree, owner, mode and times
// kept; nothing else looked at. What the appliance adds to every copy is
// paid alike on both sides: the archive bit of each new file and the
// start of the access-rule tool for each new stream folder.
bool ReferenceCopy(const std::string &src, const std::string &dst, bool bStreams = false)
{
    struct stat st;
    if (stat(src.c_str(), &st) != 0 || (mkdir(dst.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST)) {
        return false;
    }
    if (bStreams) {
        const char *rgszArgv[] = {QORV_ACL_TOOL, "-set-eadir-acl", dst.c_str(), nullptr};
        QLIBCProcExecv(rgszArgv[0], const_cast<char *const *>(rgszArgv), 1);
    }
    DIR *pDir = opendir(src.c_str());
    if (!pDir) {
        return false;
    }
    bool ok = true;
    while (const dirent *pEntry = readdir(pDir)) {
        std::string name = pEntry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string from = src + "/" + name, to = dst + "/" + name;
        struct stat stEntry;
        if (lstat(from.c_str(), &stEntry) != 0) {
            ok = false;
        } else if (S_ISDIR(stEntry.st_mode)) {
            ok = ReferenceCopy(from, to, name == "@eaDir") && ok;
        } else if (S_ISREG(stEntry.st_mode)) {
            ok = CopyFileData(from, to, stEntry, !bStreams) && ok;
        }
    }
    closedir(pDir);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ok && chown(dst.c_str(), st.st_uid, st.st_gid) == 0 && chmod(dst.c_str(), st.st_mode & 07777) == 0 &&
           utimensat(AT_FDCWD, dst.c_str(), times, 0) == 0;
}

bool SameBytes(const std::string &a, const std::string &b)
{
    return ReadWholeFile(a) == ReadWholeFile(b);
}

// Every file of the tree is in the copy with its size and mode (and the
// archive bit where the copy sets it; "cp -a" does not), streams included;
// the first and last file of each folder with the same bytes.
bool CopyMatches(const char *szCopy, bool bArchive)
{
    for (int d = 0; d < kFolders; ++d) {
        std::string from = std::string(kSrc) + "/folder" + std::to_string(d);
        std::string to = std::string(szCopy) + "/folder" + std::to_string(d);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            std::string name = "file" + std::to_string(f) + ".dat";
            struct stat st, stStream;
            if (stat((to + "/" + name).c_str(), &st) != 0 || st.st_size != static_cast<off_t>(kFileSize) ||
                (st.st_mode & 07777) != 0644 ||
                (bArchive && !(PLATSmbAttrGet((to + "/" + name).c_str()) & PLAT_SMB_ARCHIVE)) ||
                stat((to + "/@eaDir/" + name + "@QorvEAStream").c_str(), &stStream) != 0 ||
                stStream.st_size != static_cast<off_t>(kStreamSize)) {
                return false;
            }
            if ((f == 0 || f == kFilesPerFolder - 1) && !SameBytes(from + "/" + name, to + "/" + name)) {
                return false;
            }
        }
    }
    return true;
}

// Each round makes the three copies back to back, each onto a clean,
// synced volume, written back by its end and checked after the timing.
void BM_FolderCopy(benchmark::State &state)
{
    QORVCOPYOPTION opt = {};
    opt.iOverwrite = 1;
    opt.blKeepOwner = 1;
    opt.blNoMediaIndex = 1;
    PairedRound(state, {{"ours", Clean, [&] { return Synced(QORVCopyFileCopyDirectory(kSrc, kOurs, &opt) == 0); },
                         [] { return CopyMatches(kOurs, true); }},
                        {"ref", Clean, [] { return Synced(ReferenceCopy(kSrc, kReference)); },
                         [] { return CopyMatches(kReference, true); }},
                        {"cp", Clean,
                         [] {
                             return Synced(Spawn({"cp", "-a", kSrc, kCp}) == 0);
                         },
                         [] { return CopyMatches(kCp, false); }}});
}

// A round of each copy takes about a second, most of it the write-back at
// its end, whose time varies by a fifth from round to round: 15 rounds.
BENCHMARK(BM_FolderCopy)->Apply(PairedRounds<15>);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 1;
    }
    LayOut();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = PairedMedian(times, "BM_FolderCopy", "ours/ref")) {
            printf("ratio folder copy / in-process copy + syncfs over 2,000 files, 1 GiB (median of the rounds' "
                   "ratios): %.2f (goal: at most 1.20)\n",
                   ratio);
        }
        if (double ratio = PairedMedian(times, "BM_FolderCopy", "ours/cp")) {
            printf("against the tool: folder copy / cp -a + syncfs (median of the rounds' ratios): %.2f\n", ratio);
        }
    });
}
