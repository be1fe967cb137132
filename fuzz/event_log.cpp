// Fuzz target for the event log files: arbitrary bytes as a log, then the
// export walk, appends and a size change over them. Whatever the bytes,
// the ring must stay walkable: after an append both offsets lie in
// [16, limit], every record a walk hands over lies inside the file and its
// segment, and a log rewritten by the size change walks cleanly from 16 to
// its next-write offset.
//
// Input: two bytes of limit (64 + value % 16384), one byte of text sizes
// per append (three appends), then the log's bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../lib/system/log/qorv_log_int.h"
#include "qorv_log.h"

namespace
{

const char *const kLog = "/tmp/fuzz_event.log";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "event_log: %s\n", what);
        abort();
    }
}

std::string ReadLog()
{
    std::string data;
    FdGuard fd(open(kLog, O_RDONLY | O_CLOEXEC));
    Check(fd.fd >= 0 && LogIReadAll(fd.fd, &data) == 0, "the log cannot be read");
    return data;
}

void WriteLog(const uint8_t *p, size_t cb)
{
    FILE *fp = fopen(kLog, "we");
    Check(fp != nullptr, "the log cannot be written");
    if (cb > 0) {
        Check(fwrite(p, 1, cb, fp) == cb, "short write");
    }
    fclose(fp);
}

// Walks the log as it stands; every record handed over must fit.
LogIWalkEnd Walk(const std::string &log, int *pnRecords)
{
    int32_t first = -1, next = -1;
    if (log.size() >= QORV_LOG_HEADER_SIZE && log.compare(0, 4, QORV_LOG_MAGIC) == 0) {
        first = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_FIRST));
        next = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_NEXT));
    }
    *pnRecords = 0;
    return LogIRingWalk(log, first, next, [&](int32_t off, int32_t cb) {
        Check(off >= QORV_LOG_HEADER_SIZE && cb >= 2, "a record before the header or shorter than its length");
        Check(static_cast<size_t>(off) + static_cast<size_t>(cb) <= log.size(), "a record past the file's end");
        Check(first > next || off + cb <= next, "a record past the next-write offset");
        ++*pnRecords;
        return true;
    });
}

void Setup()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/qorvsdk", 0755);
    mkdir("/usr/qorv/qorvsdk/texts", 0755);
    mkdir("/usr/qorv/qorvsdk/texts/enu", 0755);
    FILE *fp = fopen("/usr/qorv/qorvsdk/texts/enu/events", "we");
    if (fp) {
        fputs("[11000000]\n11000001=Info\n11000002=Warning\n[11300000]\n11300005=Volume @1 on @2 is full\n", fp);
        fclose(fp);
    }
    setenv("USERNAME", "fuzz", 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5) {
        return 0;
    }
    Setup();
    const long limit = 64 + ((data[0] | (data[1] << 8)) % 16384);
    const uint8_t rgcbText[3] = {data[2], data[3], data[4]};
    WriteLog(data + 5, size - 5);

    // The export: a damaged tail moves the next-write offset back.
    Check(LogIExportFile(kLog, "/tmp/fuzz_event.out", "enu") == 0, "the export failed");
    QORVLogEventTextCacheFree();
    int nRecords = 0;
    LogIWalkEnd end = Walk(ReadLog(), &nRecords);
    Check(!end.damaged, "the export left a damaged tail in the ring");

    for (uint8_t cbText : rgcbText) {
        std::string text(static_cast<size_t>(cbText) * 4, 'x');
        int ret = LogIRecordAppend(kLog, 1 + cbText % 3, 0x11300005, text.c_str(), "v", " ", "", limit);
        std::string log = ReadLog();
        Check(log.size() >= QORV_LOG_HEADER_SIZE && log.compare(0, 4, QORV_LOG_MAGIC) == 0, "no header");
        int32_t first = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_FIRST));
        int32_t next = static_cast<int32_t>(LogIGet32(log.data() + QORV_LOG_OFF_NEXT));
        Check(first >= QORV_LOG_HEADER_SIZE && first <= limit, "the oldest-record offset left [16, limit]");
        Check(next >= QORV_LOG_HEADER_SIZE && next <= limit, "the next-write offset left [16, limit]");
        const size_t cbRecord = 24 + strlen(program_invocation_short_name) + 4 + text.size() + 2;
        Check(ret == 0 || static_cast<long>(cbRecord) > limit - 18, "an append that fits failed");
        Walk(log, &nRecords);
    }

    // The size change keeps whole records only, unwrapped from 16.
    struct stat st;
    Check(stat(kLog, &st) == 0, "the log vanished");
    long cbShrink = st.st_size / 2;
    Check(LogIShrink(cbShrink, kLog) == 0, "the size change failed");
    std::string log = ReadLog();
    long cbMax = st.st_size > cbShrink ? std::max<long>(cbShrink, QORV_LOG_HEADER_SIZE) : st.st_size;
    Check(static_cast<long>(log.size()) <= cbMax, "still too large");
    if (st.st_size > cbShrink) {
        Check(LogIGet32(log.data() + QORV_LOG_OFF_FIRST) == QORV_LOG_HEADER_SIZE, "not unwrapped");
        Check(LogIGet32(log.data() + QORV_LOG_OFF_NEXT) == log.size(), "next-write offset not at the end");
        end = Walk(log, &nRecords);
        Check(!end.damaged && end.pos == static_cast<int32_t>(log.size()), "the rewritten log does not walk cleanly");
    }
    return 0;
}
