// Event-log helpers of the fixture: event texts, ring images and records,
// and the syslog daemon's stream socket.
#include "fixture_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "fixture.h"

namespace fixture
{

namespace
{

uint16_t Get16(const std::string &b, size_t off)
{
    // Little-endian: the bytes 0x34 0x12 give 0x1234; the caller must keep off + 1 inside the
    // string.
    return static_cast<uint16_t>(static_cast<unsigned char>(b[off]) | (static_cast<unsigned char>(b[off + 1]) << 8));
}

uint32_t Get32(const std::string &b, size_t off)
{
    uint32_t v = 0;
    // Walks from the highest byte down, so the byte at off ends up lowest.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[off + static_cast<size_t>(i)]);
    }
    return v;
}

// Parses the record at off; false when its lengths do not add up.
bool ParseRecord(const std::string &b, size_t off, size_t cb, LogRecord *pRec)
{
    // The 24-byte fixed part holds all the lengths, so a shorter record cannot be read, and one
    // running past the file is refused before any byte is touched.
    if (cb < 24 || off + cb > b.size()) {
        return false;
    }
    // Length words at 8 (program), 10 (user) and 16 to 22 (the four texts); the same layout
    // LogRecordBytes writes.
    size_t lens[6] = {Get16(b, off + 8),  Get16(b, off + 10), Get16(b, off + 16),
                      Get16(b, off + 18), Get16(b, off + 20), Get16(b, off + 22)};
    size_t total = 24;
    for (size_t l : lens) {
        total += l;
    }
    // For example cb 30 with a 2-byte program and one 1-byte text adds up to 27, so the record is
    // rejected.
    if (total != cb) {
        return false;
    }
    pRec->offset = static_cast<int32_t>(off);
    pRec->level = Get16(b, off + 2);
    pRec->time = Get32(b, off + 4);
    pRec->eventId = Get32(b, off + 12);
    size_t p = off + 24;
    std::string *fields[6] = {&pRec->program,  &pRec->user,     &pRec->texts[0],
                              &pRec->texts[1], &pRec->texts[2], &pRec->texts[3]};
    // The variable part follows the fixed part in the order program, user, texts 0 to 3.
    for (int i = 0; i < 6; ++i) {
        *fields[i] = b.substr(p, lens[i]);
        p += lens[i];
    }
    return true;
}

} // namespace

void EventTexts(const std::string &lang, const EventSections &sections)
{
    std::string text;
    // Sections and keys come from std::map, so they are written sorted by name, not in the order
    // the test built them.
    for (const auto &[section, keys] : sections) {
        text += "[" + section + "]\n";
        for (const auto &[key, value] : keys) {
            text += key + "=" + value + "\n";
        }
    }
    WriteFile("/usr/qorv/qorvsdk/texts/" + lang + "/events", text);
}

std::string Le16(uint16_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return s;
}

std::string LogHeader(int32_t first, int32_t next)
{
    // 16 bytes: the magic at 0, a zero word at 4, the oldest-record offset at 8 and the next-write
    // offset at 12, which ReadRing reads back.
    return "QORV" + Le32(0) + Le32(static_cast<uint32_t>(first)) + Le32(static_cast<uint32_t>(next));
}

std::string LogRecordBytes(const LogRecord &r)
{
    size_t cb = 24 + r.program.size() + r.user.size();
    for (const std::string &t : r.texts) {
        cb += t.size();
    }
    std::string b = Le16(static_cast<uint16_t>(cb)) + Le16(r.level) + Le32(r.time) +
                    Le16(static_cast<uint16_t>(r.program.size())) + Le16(static_cast<uint16_t>(r.user.size())) +
                    Le32(r.eventId);
    for (const std::string &t : r.texts) {
        b += Le16(static_cast<uint16_t>(t.size()));
    }
    b += r.program + r.user;
    for (const std::string &t : r.texts) {
        b += t;
    }
    return b;
}

Ring ReadRing(const std::string &path)
{
    Ring ring;
    ring.bytes = ReadFile(path);
    const std::string &b = ring.bytes;
    // Without a header the ring carries only its bytes: no records, and wellFormed stays false.
    if (b.size() < 16 || b.compare(0, 4, "QORV") != 0) {
        return ring;
    }
    ring.first = static_cast<int32_t>(Get32(b, 8));
    ring.next = static_cast<int32_t>(Get32(b, 12));
    // Both offsets must lie past the 16-byte header and inside the file, or the walk below is
    // skipped.
    if (ring.first < 16 || ring.next < 16 || static_cast<size_t>(ring.first) > b.size() ||
        static_cast<size_t>(ring.next) > b.size()) {
        return ring;
    }
    size_t pos = static_cast<size_t>(ring.first);
    // Reads records from pos up to end; with markerEnds a zero length word (the end marker before
    // a wrap) also ends the stretch successfully.
    auto walk = [&](size_t end, bool markerEnds) {
        while (pos < end) {
            if (pos + 2 > b.size()) {
                return markerEnds;
            }
            size_t cb = Get16(b, pos);
            if (cb == 0 && markerEnds) {
                return true;
            }
            LogRecord rec;
            // A record that would cross end, such as one overlapping the next-write offset, makes
            // the stretch fail.
            if (!ParseRecord(b, pos, cb, &rec) || pos + cb > end) {
                return false;
            }
            ring.records.push_back(rec);
            pos += cb;
        }
        return pos == end;
    };
    // Not wrapped: the records lie between the two offsets; equal offsets give an empty ring that
    // counts as well formed.
    if (ring.first <= ring.next) {
        ring.wellFormed = walk(static_cast<size_t>(ring.next), false);
    } else {
        // Wrapped, e.g. first 200 and next 80: from 200 to the file's end or its marker, then from
        // 16 to 80.
        ring.wellFormed = walk(b.size(), true);
        pos = 16;
        // The second walk runs before the && check, so its records are collected even when the
        // first half failed.
        ring.wellFormed = walk(static_cast<size_t>(ring.next), false) && ring.wellFormed;
    }
    return ring;
}

SyslogListener::SyslogListener()
{
    MakeDirs("/var/run");
    // bind() fails when the path already exists, so a leftover socket file is removed first.
    unlink("/var/run/syslog");
    // Non-blocking, so accept4() in Records() returns at once when no connection waits.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, "/var/run/syslog");
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd_, 64) != 0) {
        throw std::runtime_error(std::string("cannot listen on /var/run/syslog: ") + strerror(errno));
    }
}

SyslogListener::~SyslogListener()
{
    if (fd_ >= 0) {
        close(fd_);
    }
    // Removes the path so no later sender finds a socket nobody listens on.
    unlink("/var/run/syslog");
}

std::vector<std::string> SyslogListener::Records()
{
    std::vector<std::string> records;
    for (;;) {
        // The accepted socket is blocking, so each read loop lasts until the sender closes its
        // end.
        int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            break;
        }
        std::string data;
        char buf[4096];
        ssize_t cb;
        while ((cb = read(conn, buf, sizeof(buf))) > 0) {
            data.append(buf, static_cast<size_t>(cb));
        }
        close(conn);
        // One string per connection, however many messages the sender wrote on it.
        records.push_back(data);
    }
    return records;
}

} // namespace fixture
