// Writes one client of an exported path after a tab: the host and, in
// parentheses, every option of the entry in a fixed order, each followed by
// a comma, the anonymous ids last.
#include <string>

#include "qlib_err.h"
#include "qorv_nfs.h"
#include "qorv_nfs_int.h"

namespace
{

void Ranges(std::string &out, const char *szKey, const int *pPairs, int nInts)
{
    if (!pPairs || nInts <= 0) {
        return;
    }
    out += szKey;
    for (int i = 0; i + 1 < nInts; i += 2) {
        if (pPairs[i] == pPairs[i + 1]) {
            out += std::to_string(pPairs[i]) + ",";
        } else {
            out += std::to_string(pPairs[i]) + "-" + std::to_string(pPairs[i + 1]) + ",";
        }
    }
}

} // namespace

int NFSExportClientWrite(FILE *fp, const EXPORTENT *pEntry)
{
    if (!fp || !pEntry || !pEntry->e_hostname) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The texts go out as they are: one that would end the entry or its
    // line (an entry read from a damaged file, or a caller's) would forge
    // clients or exports of its own.
    if (!nfs::HostIsWritable(pEntry->e_hostname) || !nfs::OptionIsWritable(pEntry->e_uuid) ||
        !nfs::OptionIsWritable(pEntry->e_mountpoint) ||
        (pEntry->e_fslocmethod != FSLOC_NONE && !nfs::OptionIsWritable(pEntry->e_fslocdata))) {
        QLIB_LOGERR("NFS client entry refused: a host or option text would end its entry");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const int flags = pEntry->e_flags;
    std::string out = "\t";
    out += pEntry->e_hostname;
    out += '(';
    out += flags & NFSEXP_READONLY ? "ro," : "rw,";
    out += flags & NFSEXP_ASYNC ? "async,no_wdelay," : "sync,no_wdelay,";
    if (flags & NFSEXP_NOHIDE) {
        out += "nohide,";
    }
    if (flags & NFSEXP_CROSSMOUNT) {
        out += "crossmnt,";
    }
    if (flags & NFSEXP_INSECURE_PORT) {
        out += "insecure,";
    }
    out += flags & NFSEXP_ROOTSQUASH ? "root_squash," : "no_root_squash,";
    if (flags & NFSEXP_ALLSQUASH) {
        out += "all_squash,";
    }
    if (!(flags & NFSEXP_NOSUBTREECHECK)) {
        out += "subtree_check,";
    }
    if (flags & NFSEXP_NOAUTHNLM) {
        out += "insecure_locks,";
    }
    if (flags & NFSEXP_NOACL) {
        out += "noacl,";
    }
    if (flags & NFSEXP_FSID) {
        out += "fsid=" + std::to_string(pEntry->e_fsid) + ",";
    }
    if (pEntry->e_uuid) {
        out += std::string("fsid=") + pEntry->e_uuid + ",";
    }
    if (pEntry->e_mountpoint) {
        out += "mountpoint";
        if (*pEntry->e_mountpoint) {
            out += "=";
            out += pEntry->e_mountpoint;
        }
        out += ",";
    }
    if (pEntry->e_fslocmethod == FSLOC_REFER && pEntry->e_fslocdata) {
        out += std::string("refer=") + pEntry->e_fslocdata + ",";
    } else if (pEntry->e_fslocmethod == FSLOC_REPLICA && pEntry->e_fslocdata) {
        out += std::string("replicas=") + pEntry->e_fslocdata + ",";
    }
    Ranges(out, "squash_uids=", pEntry->e_squids, pEntry->e_nsquids);
    Ranges(out, "squash_gids=", pEntry->e_sqgids, pEntry->e_nsqgids);
    out += "anonuid=" + std::to_string(pEntry->e_anonuid) + ",anongid=" + std::to_string(pEntry->e_anongid) + ")";
    if (fwrite(out.data(), 1, out.size(), fp) != out.size()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
