// Fuzz target for the texts of the schedules and the web service's
// settings: the crontab line reader (a record filled only when the line is
// taken, never past its fields, and a written record read back as
// written), the power-schedule section reader (checked against a plain
// line-by-line model) and the entry-wise edit of the "open_basedir" list
// (checked against a split-and-join model).
//
// Input: a selector byte, then the text. Selector % 4: 0 a crontab line,
// 1 a record's bytes to write and read back, 2 a power-schedule file
// (selector bit 2 picks the section, the next byte nMax), 3 an
// "open_basedir" value, a NUL byte and a folder (bit 2: add).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../lib/system/sched/qorv_sched_int.h"
#include "../lib/system/service/qorv_service_int.h"
#include "qorv_sched.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "schedule_lines: %s\n", what);
        abort();
    }
}

void CrontabLine(std::string_view text)
{
    // The reader gets only the first line, cut at its first NUL and to kLineSize-1 bytes.
    std::string line(text.substr(0, text.find('\n')));
    line = line.substr(0, strlen(line.c_str()));
    line.resize(std::min<size_t>(line.size(), qsched::kLineSize - 1));
    // Exactly the line's bytes and its NUL, and a record of its own size.
    std::unique_ptr<char[]> szLine(new char[line.size() + 1]);
    memcpy(szLine.get(), line.c_str(), line.size() + 1);
    auto pSched = std::make_unique<QORVSCHEDULE>();
    // The record is filled with 0x5a and copied. A refused line (-1) must leave every byte as it
    // was; a taken one returns 1.
    memset(pSched.get(), 0x5a, sizeof(QORVSCHEDULE));
    QORVSCHEDULE before = *pSched;

    qsched::LineNotes notes;
    int ret = qsched::ParseLine(szLine.get(), pSched.get(), &notes);
    Check(ret == 1 || ret == -1, "result");
    if (ret == -1) {
        Check(memcmp(&before, pSched.get(), sizeof(before)) == 0, "a refused line changed the record");
        return;
    }
    const QORVSCHEDULE &s = *pSched;
    Check(s.iWdayMask >= 0 && s.iWdayMask <= 127, "mask");
    Check(s.iStartHour >= 0 && s.iStartHour <= 23 && s.iEndHour >= 0 && s.iEndHour <= 23, "hours");
    Check(s.iHourInterval >= 0 && s.iHourInterval <= 23, "interval");
    // With an interval, the runs are start, start+interval, and so on up to end. Start 8, end 20,
    // interval 4 gives (20-8)/4+1 = 4 runs; without an interval there is one run.
    Check(s.iRunCount == (s.iHourInterval ? (s.iEndHour - s.iStartHour) / s.iHourInterval + 1 : 1), "run count");
    // A taken command must end inside its field and hold no whitespace byte.
    size_t cch = strnlen(s.szCommand, sizeof(s.szCommand));
    Check(cch < sizeof(s.szCommand), "command not ended");
    for (size_t i = 0; i < cch; ++i) {
        Check(!isspace(static_cast<unsigned char>(s.szCommand[i])), "a blank in the command field");
    }
}

void RecordRoundTrip(std::string_view bytes)
{
    QORVSCHEDULE sched = {};
    if (bytes.size() < 5) {
        return;
    }
    // The mask keeps all eight bits, so a set top bit is tested too. Hours wrap at 26 and the
    // minute at 62, so values just out of range, such as 24 or 61, also reach the check.
    sched.iWdayMask = static_cast<uint8_t>(bytes[0]);
    sched.iStartHour = static_cast<uint8_t>(bytes[1]) % 26;
    sched.iHourInterval = static_cast<uint8_t>(bytes[2]) % 26;
    sched.iEndHour = static_cast<uint8_t>(bytes[3]) % 26;
    sched.iMinute = static_cast<uint8_t>(bytes[4]) % 62;
    // At most sizeof-1 command bytes go into a zeroed record, so the command always ends with a
    // NUL.
    std::string_view command = bytes.substr(5, sizeof(sched.szCommand) - 1);
    memcpy(sched.szCommand, command.data(), command.size());

    std::string line;
    bool bOk = qsched::RecordOk(&sched);
    // The model also needs FormatLine to succeed. It is called there only when the other
    // conditions hold, and it fills line.
    Check(bOk == (qsched::CommandOk(sched.szCommand, sizeof(sched.szCommand)) && (sched.iWdayMask & 0x7f) &&
                  sched.iStartHour <= 23 && sched.iEndHour <= 23 && sched.iEndHour >= sched.iStartHour &&
                  sched.iHourInterval <= 23 && sched.iMinute <= 59 && qsched::FormatLine(&sched, &line)),
          "the check");
    if (!bOk) {
        return;
    }
    Check(qsched::FormatLine(&sched, &line), "a checked record has its line");
    Check(line.find('\n') == std::string::npos && qsched::LineOk(line.c_str()), "one job line");
    Check(line.size() < static_cast<size_t>(qsched::kLineSize), "line length");

    QORVSCHEDULE back;
    qsched::LineNotes notes;
    Check(qsched::ParseLine(line.c_str(), &back, &notes) == 1, "a written line reads back");
    Check(notes.badDays.empty(), "a written weekday ignored");
    // Only the low seven weekday bits come back: a mask byte of 0x85 reads back as 5.
    int wantMask = sched.iWdayMask == 127 ? 127 : (sched.iWdayMask & 0x7f);
    // With interval 0, or with start equal to end, the record is written as one hour. It reads
    // back with end = start and interval 0: start 5, end 5, interval 2 gives end 5, interval 0.
    bool bRange = sched.iHourInterval != 0 && sched.iStartHour != sched.iEndHour;
    Check(back.iWdayMask == wantMask, "mask read back");
    Check(back.iStartHour == sched.iStartHour, "start read back");
    Check(back.iEndHour == (bRange ? sched.iEndHour : sched.iStartHour), "end read back");
    Check(back.iHourInterval == (bRange ? sched.iHourInterval : 0), "interval read back");
    Check(back.iMinute == sched.iMinute, "minute read back");
    // Only the command's first word comes back, and leading blanks are skipped. Both "ls -l" and "
    // ls" give "ls"; an all-blank command gives an empty one.
    std::string cmd = sched.szCommand;
    size_t blank = cmd.find_first_of(" \t\v\f\r\n");
    std::string firstWord = cmd.substr(0, blank);
    size_t start = cmd.find_first_not_of(" \t\v\f\r\n");
    if (start != std::string::npos && start > 0) {
        // Blanks before the command are skipped by the reader.
        std::string rest = cmd.substr(start);
        firstWord = rest.substr(0, rest.find_first_of(" \t\v\f\r\n"));
    }
    Check(firstWord == back.szCommand, "command read back");
}

// The power-schedule reader, line by line as the file's rules say.
int PowerModel(const std::string &text, int bOff, int nMax, std::vector<QORVPOWERSCHEDULE> *pOut)
{
    // Lines keep their '\n', and each one holds at least one byte, so l[0] below is always inside
    // the line.
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    std::string header = std::string("[") + qsched::PowerSectionName(bOff) + "]";
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        // A header is the section name in brackets followed only by whitespace. The first such
        // line counts; without one, the reader must return -1.
        if (l.compare(0, header.size(), header) == 0 &&
            l.find_first_not_of(" \t\n\v\f\r", header.size()) == std::string::npos) {
            break;
        }
    }
    if (i == lines.size()) {
        return -1;
    }
    for (++i; i < lines.size() && static_cast<int>(pOut->size()) < nMax; ++i) {
        const std::string &l = lines[i];
        // An empty line, a NUL-led line or the next section ends the section, and entries also
        // stop at nMax. Lines not led by a digit are skipped.
        if (l[0] == '\n' || l[0] == '\0' || l[0] == '[') {
            break;
        }
        if (l[0] >= '0' && l[0] <= '9') {
            long long v = 0;
            // Digits are read until a non-digit or until the value passes INT32_MAX, where it is
            // capped. "99999999999" gives INT32_MAX and "12ab" gives 12.
            for (size_t k = 0; k < l.size() && l[k] >= '0' && l[k] <= '9' && v <= INT32_MAX; ++k) {
                v = v * 10 + (l[k] - '0');
            }
            pOut->push_back(qsched::PowerUnpack(static_cast<long>(v > INT32_MAX ? INT32_MAX : v)));
        }
    }
    return static_cast<int>(pOut->size());
}

void PowerSection(uint8_t selector, std::string_view text)
{
    if (text.empty()) {
        return;
    }
    // Bit 2 of the selector picks the section, and the first text byte gives nMax from 0 to 119.
    // The rest is the file, which is read through fmemopen.
    int bOff = (selector >> 2) & 1;
    int nMax = static_cast<uint8_t>(text[0]) % 120;
    std::string file(text.substr(1));
    if (file.empty()) {
        return;
    }
    FILE *fp = fmemopen(file.data(), file.size(), "r");
    Check(fp != nullptr, "fmemopen");
    // One spare entry keeps the array non-empty when nMax is 0.
    std::unique_ptr<QORVPOWERSCHEDULE[]> entries(new QORVPOWERSCHEDULE[static_cast<size_t>(nMax) + 1]);
    int n = qsched::PowerSectionRead(fp, bOff, nMax, entries.get());
    fclose(fp);
    std::vector<QORVPOWERSCHEDULE> model;
    int nModel = PowerModel(file, bOff, nMax, &model);
    // The reader must agree with the model in its count and in every entry, byte for byte.
    Check(n == nModel, "the number of entries");
    for (int k = 0; k < n; ++k) {
        Check(memcmp(&entries[k], &model[k], sizeof(QORVPOWERSCHEDULE)) == 0, "an entry");
    }
}

// Splits at every ':' and keeps empty entries: "a::b" gives {"a","","b"} and "" gives {""}. Join
// undoes it.
std::vector<std::string> Split(const std::string &s)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        size_t end = s.find(':', pos);
        parts.push_back(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) {
            return parts;
        }
        pos = end + 1;
    }
}

std::string Join(const std::vector<std::string> &parts)
{
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
        s += (i ? ":" : "") + parts[i];
    }
    return s;
}

std::string ModelTrim(std::string s)
{
    // Blanks are trimmed from both ends first, then one pair of surrounding quotes is removed: '
    // "/a:/b" ' gives /a:/b.
    auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    while (!s.empty() && blank(s.front())) {
        s.erase(0, 1);
    }
    while (!s.empty() && blank(s.back())) {
        s.pop_back();
    }
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

void OpenBasedir(uint8_t selector, std::string_view text)
{
    bool bAdd = (selector >> 2) & 1;
    size_t nul = text.find('\0');
    if (nul == std::string_view::npos) {
        return;
    }
    std::string value(text.substr(0, nul));
    std::string folder(text.substr(nul + 1));
    // Folders refused by the edit's own check are skipped, so the model is compared only for
    // accepted folders.
    if (!qsvc::OpenBasedirFolderOk(folder)) {
        return;
    }
    std::string result = qsvc::OpenBasedirEdit(value, folder, bAdd);

    std::string expected;
    if (bAdd) {
        // Adding reads the value only up to its first ';', trimmed and unquoted, and puts the
        // folder in front unless an entry already equals it. "/a:/b" plus /c gives "/c:/a:/b"; an
        // empty value gives the folder alone.
        std::string v = ModelTrim(value.substr(0, value.find(';')));
        std::vector<std::string> parts = Split(v);
        bool bHas = false;
        for (const std::string &p : parts) {
            bHas = bHas || p == folder;
        }
        expected = v.empty() ? folder : bHas ? v : folder + ":" + v;
        Check(!result.empty(), "an added folder leaves a list");
    } else {
        // Removing works on the raw value and drops only the first equal entry: "/a:/b:/a" less /a
        // gives "/b:/a".
        std::vector<std::string> parts = Split(value);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i] == folder) {
                parts.erase(parts.begin() + static_cast<long>(i));
                break;
            }
        }
        expected = Join(parts);
    }
    Check(result == expected, "the edit differs from split and join");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    uint8_t selector = data[0];
    std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    // The low two selector bits choose the reader; bit 2 is read again by the power and
    // open_basedir cases.
    switch (selector % 4) {
    case 0:
        CrontabLine(text);
        break;
    case 1:
        RecordRoundTrip(text);
        break;
    case 2:
        PowerSection(selector, text);
        break;
    default:
        OpenBasedir(selector, text);
        break;
    }
    return 0;
}
