// Appends one record to a log's ring under the log's flock: behind the
// newest record while it fits, else the oldest records give up their room
// (an end marker closes the pass and writing starts again at 16).
//
// The ring is never left malformed: offsets outside [16, limit] or a record
// length that cannot be one count as a damaged header, which resets the
// ring to empty; an event that cannot get the lock, or cannot fit even an
// empty ring, is lost instead of touching the ring.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

namespace
{

constexpr int32_t kStart = QORV_LOG_HEADER_SIZE;
constexpr int32_t kMinRecord = sizeof(QORVLOGRECORD);

bool WriteAll(int fd, const void *p, size_t cb, int32_t off)
{
    return pwrite(fd, p, cb, off) == static_cast<ssize_t>(cb);
}

bool WriteEndMark(int fd, int32_t off)
{
    const char mark[QORV_LOG_END_MARK_SIZE] = {0, 0};
    return WriteAll(fd, mark, sizeof(mark), off);
}

// The length of the record at off; false when it cannot be read.
bool ReadLength(int fd, int32_t off, uint16_t *pcb)
{
    char word[2];
    if (pread(fd, word, sizeof(word), off) != static_cast<ssize_t>(sizeof(word))) {
        return false;
    }
    *pcb = LogIGet16(word);
    return true;
}

// The ring of one open, locked log while a record goes in.
struct Ring {
    int fd;
    long limit;
    int32_t first;
    int32_t next;
    // The oldest-record offset moved past dropped records and is not in
    // the header yet: it goes there, synced, before the new record
    // overwrites them, once per append rather than once per record.
    bool firstMoved = false;

    bool FirstFlush()
    {
        if (!firstMoved) {
            return true;
        }
        firstMoved = false;
        return LogIFirstSet(fd, first) == 0;
    }

    // Resets to an empty ring after finding damage.
    bool Reset(const char *szPath, const char *szWhat)
    {
        QLIB_LOGERR("logfile %s: %s, the log starts anew", szPath, szWhat);
        first = next = kStart;
        return LogIFirstSet(fd, first) == 0 && LogINextSet(fd, next) == 0;
    }
};

// Places the record in a ring whose records lie between first and next:
// behind next while it fits, else at 16 once enough of the oldest records
// have given up their room.
int PlaceUnwrapped(Ring &ring, const char *szPath, const char *pRecord, int32_t cb)
{
    const long limit = ring.limit;
    if (cb <= limit - ring.next - QORV_LOG_END_MARK_SIZE) {
        if (!WriteAll(ring.fd, pRecord, cb, ring.next)) {
            syslog(LOG_ERR, "sdk/qorvlog1.c : lline 410");
            return -1;
        }
        ring.next += cb;
        return 0;
    }
    if (!WriteEndMark(ring.fd, ring.next)) {
        syslog(LOG_ERR, "sdk/qorvlog1.c : lline 432");
        return -1;
    }
    long dropped = 0;
    while (dropped <= cb) {
        if (ring.first == ring.next) {
            // Every record gave up its room: the ring is empty.
            ring.first = kStart;
            ring.firstMoved = true;
            break;
        }
        uint16_t cbOld = 0;
        if (!ReadLength(ring.fd, ring.first, &cbOld) || cbOld < kMinRecord || ring.first + cbOld > ring.next) {
            if (!ring.Reset(szPath, "bad record length")) {
                return -1;
            }
            break;
        }
        ring.first += cbOld;
        dropped += cbOld;
        ring.firstMoved = true;
    }
    if (!ring.FirstFlush() || !WriteAll(ring.fd, pRecord, cb, kStart)) {
        syslog(LOG_ERR, "sdk/qorvlog1.c : lline 349");
        return -1;
    }
    ring.next = kStart + cb;
    return 0;
}

// Places the record in a ring whose records run from first up to the end
// marker, then from 16 up to next: the oldest records give up their room
// until the record fits behind next, turning over to 16 at the marker.
int PlaceWrapped(Ring &ring, const char *szPath, const char *pRecord, int32_t cb)
{
    const long limit = ring.limit;
    long room = ring.first - ring.next;
    bool turned = false;
    int32_t mark = -1; // where this append closed the pass, once it has
    while (room <= cb) {
        uint16_t cbOld = 0;
        if (!ReadLength(ring.fd, ring.first, &cbOld) || cbOld == 0) {
            // The end of the pass: the ring turns over to 16.
            if (turned) {
                // Back at this append's own end marker: nothing is left.
                if (ring.first != mark && !ring.Reset(szPath, "second turn over")) {
                    return -1;
                }
                ring.first = ring.next = kStart;
                ring.firstMoved = true;
                break;
            }
            turned = true;
            if (cb > limit - ring.next - QORV_LOG_END_MARK_SIZE) {
                uint16_t cbHead = 0;
                if (!ReadLength(ring.fd, kStart, &cbHead) || cbHead < kMinRecord || kStart + cbHead > ring.next) {
                    syslog(LOG_ERR, "sdk/qorvlog1.c : lline %d", 162);
                    if (!ring.Reset(szPath, "bad record length")) {
                        return -1;
                    }
                    break;
                }
                if (!WriteEndMark(ring.fd, ring.next)) {
                    syslog(LOG_ERR, "sdk/qorvlog1.c : line 371");
                    return -1;
                }
                mark = ring.next;
                ring.next = kStart;
                ring.first = kStart + cbHead;
                room = cbHead;
                ring.firstMoved = true;
                continue;
            }
            // The record fits behind next: the ring is unwrapped again.
            ring.first = kStart;
            ring.firstMoved = true;
            break;
        }
        long end = mark >= 0 ? mark : limit;
        if (cbOld < kMinRecord || ring.first + cbOld > end) {
            if (!ring.Reset(szPath, "bad record length")) {
                return -1;
            }
            break;
        }
        ring.first += cbOld;
        room += cbOld;
        ring.firstMoved = true;
    }
    if (!ring.FirstFlush() || !WriteAll(ring.fd, pRecord, cb, ring.next)) {
        syslog(LOG_ERR, "sdk/qorvlog1.c : line 335");
        return -1;
    }
    ring.next += cb;
    return 0;
}

// Puts the record into the ring; Ring::next is where it went plus its
// length. 0, or -1 (logged).
int Place(Ring &ring, const char *szPath, const char *pRecord, int32_t cb)
{
    if (ring.next >= ring.first) {
        return PlaceUnwrapped(ring, szPath, pRecord, cb);
    }
    return PlaceWrapped(ring, szPath, pRecord, cb);
}

} // namespace

int LogIRecordAppend(const char *szPath, int iLevel, uint32_t ulEventId, const char *szText1, const char *szText2,
                     const char *szText3, const char *szText4, long cbLimit, bool blShrinkFirst)
{
    LogIHeld fd;
    struct stat st;
    for (int round = 0;; ++round) {
        if (LogIOpenHeld(szPath, &fd, &st) != 0) {
            syslog(LOG_ERR, "logfile %s open error while writing!", szPath);
            return -1;
        }
        // The shrunk log replaced the one open here: the append opens it.
        // Writers with a smaller limit may outgrow this one again; after a
        // few rounds the ring's own limit keeps the append in bounds.
        if (!blShrinkFirst || st.st_size <= cbLimit || round >= 3) {
            break;
        }
        if (LogIShrinkLocked(fd.fd, cbLimit, szPath) != 0) {
            break;
        }
    }
    char *pRaw = nullptr;
    int cb = LogIRecordPack(&pRaw, iLevel, ulEventId, szText1, szText2, szText3, szText4);
    MallocText pRecord(pRaw);
    if (cb == 0) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The whole header in one read: the magic and both offsets.
    char header[QORV_LOG_HEADER_SIZE];
    ssize_t cbHeader = pread(fd.fd, header, sizeof(header), 0);
    Ring ring = {fd.fd, cbLimit, -1, -1};
    if (cbHeader < 4 || memcmp(header, QORV_LOG_MAGIC, 4) != 0) {
        if (LogIHeaderCheck(fd.fd) < 0) {
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
        ring.first = ring.next = kStart;
    } else {
        if (cbHeader >= QORV_LOG_OFF_FIRST + 4) {
            ring.first = static_cast<int32_t>(LogIGet32(header + QORV_LOG_OFF_FIRST));
        }
        if (cbHeader >= QORV_LOG_OFF_NEXT + 4) {
            ring.next = static_cast<int32_t>(LogIGet32(header + QORV_LOG_OFF_NEXT));
        }
    }
    if (ring.first < 0 || ring.next < 0) {
        ring.first = ring.next = kStart;
        if (LogIFirstSet(fd.fd, ring.first) != 0 || LogINextSet(fd.fd, ring.next) != 0) {
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
    } else if (!LogIOffsetsSane(ring.first, ring.next, cbLimit)) {
        if (!ring.Reset(szPath, "bad offsets")) {
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
    }
    // A record that cannot fit even an empty ring leaves the ring as it is.
    if (cb > cbLimit - QORV_LOG_HEADER_SIZE - QORV_LOG_END_MARK_SIZE) {
        QLIB_LOGERR("logfile %s: a record of %d bytes does not fit its limit of %ld", szPath, cb, cbLimit);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (Place(ring, szPath, pRecord.get(), cb) != 0 || LogINextSet(fd.fd, ring.next) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    // The locked file's status tells whether its mode needs mending.
    if ((st.st_mode & 07777) != 0600 && fchmod(fd.fd, 0600) != 0) {
        QLIB_LOGERR("logfile %s: chmod failed, errno=%m", szPath);
    }
    return 0;
}
