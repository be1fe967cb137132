// The flash-cache library's stand-in and its state; see fixture_flashcache.h.
#include "fixture_flashcache.h"

#include <unistd.h>

#include <sstream>

#include "fixture.h"

namespace fixture
{

namespace
{

const std::string kFlashCacheDir = "/tmp/flashcache";

// Returns the non-empty lines of one state file, or no lines when the file does not exist yet.
std::vector<std::string> Lines(const std::string &name)
{
    std::vector<std::string> lines;
    if (!Exists(kFlashCacheDir + "/" + name)) {
        return lines;
    }
    std::stringstream in(ReadFile(kFlashCacheDir + "/" + name));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> RecordFields(const std::string &line, size_t n)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    // A line such as "a|b|" yields only two fields, because getline produces no final empty field.
    for (std::string field; std::getline(in, field, '|');) {
        fields.push_back(field);
    }
    // resize pads short records with empty strings and cuts off extra fields, so callers can index
    // fields 0 to n-1 whatever the line held.
    fields.resize(n);
    return fields;
}

std::string ConfLine(const CacheConf &c)
{
    // The layout is five '|' fields and then the four settings joined by commas, which is the
    // layout FlashCacheConf parses. For example, settings {1,0,2,3} end the line with "1,0,2,3".
    return c.raidUuid + "|" + c.ssdSpaceUuid + "|" + c.ssdDevice + "|" + c.dataDevice + "|" + c.reference + "|" +
           std::to_string(c.settings[0]) + "," + std::to_string(c.settings[1]) + "," + std::to_string(c.settings[2]) +
           "," + std::to_string(c.settings[3]);
}

} // namespace

void InstallFlashCache(const std::vector<CacheConf> &conf, uint64_t needBytes, uint64_t servedBytes)
{
    // Copies the built test library to the path the code under test loads, with executable mode.
    WriteFile("/lib/libqorvflashcache.so", ReadFile(QORV_FLASHCACHE_TEST_LIB), 0755);
    std::string text;
    for (const CacheConf &c : conf) {
        text += ConfLine(c) + "\n";
    }
    WriteFile(kFlashCacheDir + "/conf", text);
    // The devices, fail and calls files are reset to empty, so state from an earlier test does not
    // carry over.
    WriteFile(kFlashCacheDir + "/devices", "");
    WriteFile(kFlashCacheDir + "/fail", "");
    WriteFile(kFlashCacheDir + "/calls", "");
    SetFlashCacheMemory(needBytes, servedBytes);
}

void RemoveFlashCache()
{
    // Only the library is removed; the state files stay, so FlashCacheCalls and the other readers
    // still work afterwards.
    unlink("/lib/libqorvflashcache.so");
}

void FlashCacheFail(const std::string &symbol)
{
    // Appends one symbol per line and keeps the symbols already listed.
    WriteFile(kFlashCacheDir + "/fail",
              (Exists(kFlashCacheDir + "/fail") ? ReadFile(kFlashCacheDir + "/fail") : "") + symbol + "\n");
}

void SetFlashCacheMemory(uint64_t needBytes, uint64_t servedBytes)
{
    WriteFile(kFlashCacheDir + "/memory", std::to_string(needBytes) + " " + std::to_string(servedBytes) + "\n");
}

void AddCacheDevice(const CacheDevice &device)
{
    // Creates the device path as an empty file before recording the device.
    WriteFile(device.device, "");
    WriteFile(kFlashCacheDir + "/devices",
              (Exists(kFlashCacheDir + "/devices") ? ReadFile(kFlashCacheDir + "/devices") : "") + device.device + "|" +
                  device.ssdSpace + "|" + device.dataDevice + "\n");
}

std::vector<std::string> FlashCacheCalls()
{
    return Lines("calls");
}

void ClearFlashCacheCalls()
{
    WriteFile(kFlashCacheDir + "/calls", "");
}

std::vector<CacheConf> FlashCacheConf()
{
    std::vector<CacheConf> conf;
    for (const std::string &line : Lines("conf")) {
        std::vector<std::string> f = RecordFields(line, 6);
        CacheConf c;
        c.raidUuid = f[0];
        c.ssdSpaceUuid = f[1];
        c.ssdDevice = f[2];
        c.dataDevice = f[3];
        c.reference = f[4];
        std::stringstream in(f[5]);
        std::string n;
        // At most four settings are read, and any missing ones stay 0; an empty sixth field leaves
        // all four at 0. std::stoi throws on a piece that is not a number.
        for (int i = 0; i < 4 && std::getline(in, n, ','); ++i) {
            c.settings[i] = std::stoi(n);
        }
        conf.push_back(c);
    }
    return conf;
}

std::vector<CacheDevice> CacheDevices()
{
    std::vector<CacheDevice> devices;
    for (const std::string &line : Lines("devices")) {
        std::vector<std::string> f = RecordFields(line, 3);
        // The fields are stored in record order: the device, then the SSD space, then the data
        // device.
        devices.push_back({f[0], f[1], f[2]});
    }
    return devices;
}

} // namespace fixture
