// The flash-cache library of the SSD-cache tests (tests/support/
// fixture_flashcache.cpp): the recording stand-in built from
// tests/support/flashcache/, installed at "/lib/libqorvflashcache.so", and
// the state files it keeps under "/tmp/flashcache".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture
{

// One cache configuration entry as the library keeps it.
struct CacheConf {
    std::string raidUuid; // the cached space's UUID
    std::string ssdSpaceUuid;
    std::string ssdDevice;
    std::string dataDevice;
    std::string reference;
    int settings[4] = {0, 0, 0, 0};
};
// One cache device the library has built.
struct CacheDevice {
    std::string device; // "/dev/mapper/cachedev_0"
    std::string ssdSpace;
    std::string dataDevice;
};

// Installs the library with the given configuration and no cache devices.
// `needBytes` and `servedBytes` are its answers to the two memory calls
// (the default lets every size pass the memory check).
void InstallFlashCache(const std::vector<CacheConf> &conf = {}, uint64_t needBytes = 0, uint64_t servedBytes = 0);
// Removes the library from its path.
void RemoveFlashCache();
// Makes the symbol answer -1 from now on.
void FlashCacheFail(const std::string &symbol);
void SetFlashCacheMemory(uint64_t needBytes, uint64_t servedBytes);
// A cache device the library reports (with its sparse file).
void AddCacheDevice(const CacheDevice &device);
// The calls the library received ("Create ssd=... data=..."), oldest first.
std::vector<std::string> FlashCacheCalls();
void ClearFlashCacheCalls();
std::vector<CacheConf> FlashCacheConf();
std::vector<CacheDevice> CacheDevices();

} // namespace fixture
