// Fuzz target for the walk over the deny list "/etc/qorvIPs.deny" in every
// mode, on arbitrary list bytes, each checked against a plain model of the
// rules: records of 44 bytes (a shorter tail ignored), a record visited
// when it ends at or after the start offset, its time and address are set
// and it is not expired (now < time + window, unsigned 32-bit), addresses
// compared within their 40 bytes.
// - mode 0 visits exactly those records, in order;
// - mode 1 copies all of them but the address's, and says whether it met it;
// - mode 2 copies all of them but those of two addresses;
// - mode 3 empties the address's records in the file, nothing else;
// - mode 4 says whether the address is among them.
// The first 16 bytes choose the clock, the window, the start offset and the
// addresses (each the address of a record of the list, or a text of its
// own); the rest is the list.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qorv_firewall.h"

namespace
{

const char *const kList = QORV_AUTOBLOCK_DENY_FILE;
const char *const kOut = "/tmp/deny_list.out";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "deny_list: %s\n", what);
        abort();
    }
}

void WriteAll(const char *szPath, const std::string &bytes)
{
    FILE *fp = fopen(szPath, "w");
    Check(fp != nullptr, "the work file can be written");
    Check(fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size(), "the work file is written");
    fclose(fp);
}

std::string ReadAll(const char *szPath)
{
    std::string bytes;
    FILE *fp = fopen(szPath, "r");
    if (!fp) {
        return bytes;
    }
    char buf[65536];
    size_t cb;
    while ((cb = fread(buf, 1, sizeof(buf), fp)) > 0) {
        bytes.append(buf, cb);
    }
    fclose(fp);
    return bytes;
}

uint32_t Word(const uint8_t *p)
{
    uint32_t w;
    memcpy(&w, p, sizeof(w));
    return w;
}

struct Params {
    uint32_t ulNow, ulExpire;
    int64_t llStart;
};

bool Visited(const QORVAUTOBLOCKREC &rec, size_t idx, const Params &p)
{
    if (static_cast<int64_t>((idx + 1) * sizeof(rec)) < p.llStart) {
        return false;
    }
    if (rec.ulTime == 0 || rec.szIP[0] == '\0') {
        return false;
    }
    return p.ulExpire == 0 || p.ulNow < static_cast<uint32_t>(rec.ulTime + p.ulExpire);
}

bool Same(const QORVAUTOBLOCKREC &rec, const std::string &ip)
{
    return strncmp(rec.szIP, ip.c_str(), 40) == 0;
}

QORVAUTOBLOCKWALK Walk(int nMode, const Params &p, size_t cbList)
{
    QORVAUTOBLOCKWALK walk = {};
    walk.nProt = nMode == QORV_AUTOBLOCK_WALK_CLEAR ? PROT_READ | PROT_WRITE : PROT_READ;
    walk.nMapFlags = MAP_SHARED;
    walk.nMode = nMode;
    walk.nLockOp = LOCK_EX | LOCK_NB;
    walk.nOpenFlags = nMode == QORV_AUTOBLOCK_WALK_CLEAR ? O_RDWR : O_RDONLY;
    walk.llSize = static_cast<int64_t>(cbList);
    walk.llStart = p.llStart;
    walk.ulNow = p.ulNow;
    walk.ulExpire = p.ulExpire;
    walk.szPath = kList;
    return walk;
}

std::vector<std::string> g_seen;
int Visit(int, QORVAUTOBLOCKREC *pRec, void *)
{
    g_seen.emplace_back(reinterpret_cast<const char *>(pRec), sizeof(*pRec));
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16 || size > 16 + 44 * 9000) {
        return 0;
    }
    Params p;
    p.ulNow = Word(data);
    p.ulExpire = Word(data + 4) % (3 * QORV_AUTOBLOCK_DAY_SECONDS);
    if (data[8] & 1) {
        p.ulExpire = 0;
    }
    std::string list(reinterpret_cast<const char *>(data + 16), size - 16);
    p.llStart = static_cast<int64_t>(Word(data + 12) % (list.size() + 90));
    std::vector<QORVAUTOBLOCKREC> recs(list.size() / sizeof(QORVAUTOBLOCKREC));
    if (!recs.empty()) {
        memcpy(recs.data(), list.data(), recs.size() * sizeof(QORVAUTOBLOCKREC));
    }
    // The addresses looked for: a record's own, cut at its NUL, or a text.
    auto address = [&](uint8_t pick) -> std::string {
        if (!recs.empty() && pick < 200) {
            const QORVAUTOBLOCKREC &rec = recs[pick % recs.size()];
            return std::string(rec.szIP, strnlen(rec.szIP, sizeof(rec.szIP)));
        }
        return std::string("10.0.0.") + std::to_string(pick);
    };
    std::string ip1 = address(data[9]), ip2 = address(data[10]);

    WriteAll(kList, list);
    if (list.empty()) {
        QORVAUTOBLOCKWALK walk = Walk(QORV_AUTOBLOCK_WALK_FIND, p, 0);
        Check(AutoBlockIMmapProcess(&walk, -1, ip1.data()) == -1, "an empty size is refused");
        return 0;
    }

    // Mode 0.
    g_seen.clear();
    QORVAUTOBLOCKWALK walk = Walk(QORV_AUTOBLOCK_WALK_CALLER, p, list.size());
    walk.pfnRec = Visit;
    Check(AutoBlockIMmapProcess(&walk, -1, nullptr) == 0, "mode 0 ends with 0");
    std::vector<std::string> model;
    std::string kept1, kept2;
    bool blMet = false, blFound = false;
    std::string cleared = list;
    for (size_t i = 0; i < recs.size(); ++i) {
        const QORVAUTOBLOCKREC &rec = recs[i];
        if (!Visited(rec, i, p)) {
            continue;
        }
        std::string bytes(reinterpret_cast<const char *>(&rec), sizeof(rec));
        model.push_back(bytes);
        if (Same(rec, ip1)) {
            blMet = blFound = true;
            memset(&cleared[i * sizeof(rec)], 0, sizeof(rec));
        } else {
            kept1 += bytes;
        }
        if (!Same(rec, ip1) && !Same(rec, ip2)) {
            kept2 += bytes;
        }
    }
    Check(g_seen == model, "mode 0 visits the live records in order");

    // Modes 1 and 2 into an output file.
    int fdOut = open(kOut, O_RDWR | O_CREAT | O_TRUNC, 0600);
    Check(fdOut >= 0, "the output opens");
    walk = Walk(QORV_AUTOBLOCK_WALK_COPY_EXCEPT, p, list.size());
    Check(AutoBlockIMmapProcess(&walk, fdOut, ip1.data()) == (blMet ? 0 : 1), "mode 1 says whether it met the address");
    Check(ReadAll(kOut) == kept1, "mode 1 copies all but the address");
    Check(ftruncate(fdOut, 0) == 0 && lseek(fdOut, 0, SEEK_SET) == 0, "the output is emptied");
    char *rgszIP[] = {ip1.data(), ip2.data(), nullptr};
    walk = Walk(QORV_AUTOBLOCK_WALK_COPY_EXCEPT_LIST, p, list.size());
    Check(AutoBlockIMmapProcess(&walk, fdOut, rgszIP) == 0, "mode 2 ends with 0");
    Check(ReadAll(kOut) == kept2, "mode 2 copies all but the addresses");
    close(fdOut);

    // Mode 4, then mode 3 changing the file.
    walk = Walk(QORV_AUTOBLOCK_WALK_FIND, p, list.size());
    Check(AutoBlockIMmapProcess(&walk, -1, ip1.data()) == (blFound ? 1 : 0), "mode 4 finds the address");
    walk = Walk(QORV_AUTOBLOCK_WALK_CLEAR, p, list.size());
    Check(AutoBlockIMmapProcess(&walk, -1, ip1.data()) == 0, "mode 3 ends with 0");
    Check(ReadAll(kList) == cleared, "mode 3 empties the address's records only");
    return 0;
}
