// Feeds any bytes as the target, LUN and mapping files (split at NUL
// bytes) to the iSCSI loader, then writes each target and LUN that loaded
// into a fresh file and loads it again: what the writer accepts must come
// back field by field.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorv_iscsi.h"

namespace
{

// Aborts with the message on stderr, so the fuzzer records the input that broke the check as a
// crash.
void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

// If the file cannot be opened, nothing is written and nothing is reported.
void Write(const char *szPath, const std::string &content)
{
    FILE *fp = fopen(szPath, "w");
    if (fp) {
        fwrite(content.data(), 1, content.size(), fp);
        fclose(fp);
    }
}

// When the loader fails, the result is reset to an empty configuration, so callers see zero
// targets and LUNs instead of partly filled lists.
ISCSI_CONF Load(int flags)
{
    ISCSI_FILTER f = {};
    f.iFlags = flags;
    ISCSI_CONF conf = {};
    if (QORViSCSIConfGet(&f, &conf) != 0) {
        conf = ISCSI_CONF{};
    }
    return conf;
}

void TargetRoundTrip(const ISCSI_TARGET &a)
{
    // Removing the file first leaves the written target as its only record, which is why the load
    // below must find exactly one.
    unlink(ISCSI_TARGET_CONF);
    if (QORViSCSIConfTargetAdd(&a) != 0) {
        return; // a value the daemon must not see
    }
    ISCSI_CONF conf = Load(ISCSI_FILTER_TARGETS);
    Check(conf.nTargetCount == 1, "a written target loads");
    const ISCSI_TARGET &b = *conf.pTargetList;
    // Any nonzero backup flag on the written side counts as set, so the loaded flag must be
    // exactly 1 for it, or 0.
    Check(a.tid == b.tid && a.blEnabled == b.blEnabled && a.blHdrDigest == b.blHdrDigest &&
              a.blDataDigest == b.blDataDigest && !!a.blBackup == b.blBackup && a.nRecvSegBytes == b.nRecvSegBytes &&
              a.nSendSegBytes == b.nSendSegBytes && a.nMaxSessions == b.nMaxSessions && a.iAuthType == b.iAuthType,
          "target numbers");
    Check(strcmp(a.szName, b.szName) == 0 && strcmp(a.szIQN, b.szIQN) == 0 && strcmp(a.szUser, b.szUser) == 0 &&
              strcmp(a.szPassword, b.szPassword) == 0 && strcmp(a.szMutualUser, b.szMutualUser) == 0 &&
              strcmp(a.szMutualPassword, b.szMutualPassword) == 0,
          "target texts");
    QORViSCSIConfFree(&conf);
}

void LunRoundTrip(const ISCSI_LUN &a)
{
    // As with targets, the LUN file is emptied so that the single LUN written is all that loads
    // back.
    unlink(ISCSI_LUN_CONF);
    if (QORViSCSIConfLunAdd(&a) != 0) {
        return;
    }
    ISCSI_CONF conf = Load(ISCSI_FILTER_LUNS);
    Check(conf.nLunCount == 1, "a written LUN loads");
    const ISCSI_LUN &b = *conf.pLunList;
    Check(a.lid == b.lid && a.blPreAlloc == b.blPreAlloc && !!a.blBackup == b.blBackup && a.blVAAI == b.blVAAI &&
              a.ullSize == b.ullSize && a.iDevType == b.iDevType,
          "LUN numbers");
    Check(strcmp(a.szName, b.szName) == 0 && strcmp(a.szRootPath, b.szRootPath) == 0, "LUN texts");
    QORViSCSIConfFree(&conf);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Each parent is made before its child, because mkdir makes only one level; failures such as
    // an existing directory are ignored.
    mkdir("/usr", 0755);
    mkdir("/usr/qorv", 0755);
    mkdir(ISCSI_CONF_DIR, 0755);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    std::string parts[3];
    size_t start = 0;
    // Only the first two parts end at a NUL; the mapping part takes the rest, NULs included, so
    // "T\0L\0M\0X" gives "T", "L" and "M\0X", while "T" alone gives "T" and two empty parts.
    for (int i = 0; i < 3; i++) {
        size_t end = i < 2 ? input.find('\0', start) : std::string::npos;
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() : end + 1;
    }
    Write(ISCSI_TARGET_CONF, parts[0]);
    Write(ISCSI_LUN_CONF, parts[1]);
    Write(ISCSI_MAPPING_CONF, parts[2]);
    // This load, with related records, only runs the loader on the raw files; its result is freed
    // unused.
    ISCSI_CONF conf = Load(ISCSI_FILTER_ALL | ISCSI_FILTER_RELATED);
    QORViSCSIConfFree(&conf);
    conf = Load(ISCSI_FILTER_TARGETS | ISCSI_FILTER_LUNS | ISCSI_FILTER_MAPPINGS);
    // Copies: the round trips rewrite the files the records came from.
    ISCSI_TARGET *t = conf.pTargetList;
    for (int i = 0; i < conf.nTargetCount; i++, t = t->pNext) {
        ISCSI_TARGET copy = *t;
        TargetRoundTrip(copy);
    }
    ISCSI_LUN *l = conf.pLunList;
    for (int i = 0; i < conf.nLunCount; i++, l = l->pNext) {
        ISCSI_LUN copy = *l;
        LunRoundTrip(copy);
    }
    QORViSCSIConfFree(&conf);
    return 0;
}
