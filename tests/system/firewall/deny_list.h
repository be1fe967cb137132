// Deny lists for the auto-block tests: records written and read back byte
// for byte in the 44-byte layout the migrations also read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qorv_firewall.h"

namespace denylist
{

const std::string kList = QORV_AUTOBLOCK_DENY_FILE;
const std::string kTmp = QORV_AUTOBLOCK_DENY_TMP_FILE;

struct Rec {
    uint32_t time;
    std::string ip; // at most 40 bytes; 40 leaves no NUL
    bool operator==(const Rec &o) const { return time == o.time && ip == o.ip; }
};

inline std::string Bytes(const std::vector<Rec> &recs)
{
    std::string bytes;
    for (const Rec &r : recs) {
        QORVAUTOBLOCKREC rec = {};
        rec.ulTime = r.time;
        memcpy(rec.szIP, r.ip.data(), r.ip.size() < sizeof(rec.szIP) ? r.ip.size() : sizeof(rec.szIP));
        bytes.append(reinterpret_cast<const char *>(&rec), sizeof(rec));
    }
    return bytes;
}

inline void Write(const std::vector<Rec> &recs, const std::string &tail = "")
{
    fixture::WriteFile(kList, Bytes(recs) + tail);
}

inline std::vector<Rec> Read()
{
    std::string bytes = fixture::ReadFile(kList);
    std::vector<Rec> recs;
    for (size_t off = 0; off + sizeof(QORVAUTOBLOCKREC) <= bytes.size(); off += sizeof(QORVAUTOBLOCKREC)) {
        QORVAUTOBLOCKREC rec;
        memcpy(&rec, bytes.data() + off, sizeof(rec));
        recs.push_back({rec.ulTime, std::string(rec.szIP, strnlen(rec.szIP, sizeof(rec.szIP)))});
    }
    return recs;
}

inline std::ostream &operator<<(std::ostream &os, const Rec &r)
{
    return os << "{" << r.time << ", " << r.ip << "}";
}

} // namespace denylist
