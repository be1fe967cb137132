// Event logs (tests/support/fixture_log.cpp): the event texts of a
// language, the records of a ring file read back by its header's offsets,
// ring images built byte by byte, and a listener on the syslog daemon's
// stream socket that collects the forwarded records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture
{

// Writes "/usr/qorv/qorvsdk/texts/<lang>/events": one "[section]" per entry,
// its keys as "key=value" lines.
using EventSections = std::map<std::string, std::map<std::string, std::string>>;
void EventTexts(const std::string &lang, const EventSections &sections);

// One event record as a ring file stores it.
struct LogRecord {
    int32_t offset = 0; // where it lies in the file
    uint16_t level = 0;
    uint32_t time = 0;
    uint32_t eventId = 0;
    std::string program;
    std::string user;
    std::string texts[4];
};
// The bytes of a record (the length field counts them all).
std::string LogRecordBytes(const LogRecord &record);
// The header of a ring: "QORV", a zero word, the two offsets.
std::string LogHeader(int32_t first, int32_t next);
// Little-endian words.
std::string Le16(uint16_t v);
std::string Le32(uint32_t v);

// What a ring file holds: its offsets and, walked from the oldest record to
// the next-write offset (through the end marker and 16 when wrapped), its
// records; `wellFormed` is false when a record's lengths do not add up or
// the walk does not end exactly at the next-write offset.
struct Ring {
    std::string bytes;
    int32_t first = 0;
    int32_t next = 0;
    bool wellFormed = false;
    std::vector<LogRecord> records;
};
Ring ReadRing(const std::string &path);

// Listens on "/var/run/syslog" (replacing what is there) for as long as it
// lives; Records() accepts the connections waiting now and reads each one's
// bytes whole.
class SyslogListener
{
  public:
    SyslogListener();
    ~SyslogListener();
    SyslogListener(const SyslogListener &) = delete;
    SyslogListener &operator=(const SyslogListener &) = delete;
    std::vector<std::string> Records();

  private:
    int fd_ = -1;
};

} // namespace fixture
