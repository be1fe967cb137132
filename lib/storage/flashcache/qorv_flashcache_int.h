// What the SSD-cache layer's operations share: the flash-cache library
// held open for one operation, its symbols resolved on that handle, and
// the guards of the records it hands out.
#pragma once

#include <string>

#include "qorv_flashcache.h"

namespace flashcache
{

// The library for the length of one operation: closed when it goes out of
// scope (it stays mapped).
struct Library {
    void *pHandle = nullptr;
    void *(*pLoader)(void **, const char *, const char *) = VSpaceOpDlSym;
    Library() = default;
    explicit Library(void *(*pLoad)(void **, const char *, const char *)) : pLoader(pLoad) {}
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    ~Library() { VSpaceOpDlClose(pHandle); }
    // The symbol as type T, or null after the log line every caller gives.
    template <typename T> T Get(const char *szSym)
    {
        void *pSym = pLoader(&pHandle, FLASHCACHE_LIBRARY, szSym);
        if (!pSym) {
            LogMissing(szSym);
        }
        return reinterpret_cast<T>(pSym);
    }
    static void LogMissing(const char *szSym);
};

// A statistics record, freed through the library when one was obtained.
struct Stat {
    Library &lib;
    FLASHCACHE_STAT *p = nullptr;
    explicit Stat(Library &library) : lib(library) {}
    Stat(const Stat &) = delete;
    Stat &operator=(const Stat &) = delete;
    ~Stat();
};

// The text of a possibly null string, for logs.
inline const char *Text(const char *sz)
{
    return sz ? sz : "";
}

// Replaces a library-owned text member with a copy of szValue. false when
// the copy cannot be made (the member is kept).
bool Replace(char **pszMember, const char *szValue);

// Builds a cache of ullSize bytes on szSsd in front of szData with the
// entry's settings, through the library's create call; its device into
// szNew. 0 or -1.
int Build(FLASHCACHE_CREATE cacheCreate, const char *szSsd, const char *szData, uint64_t ullSize,
          const FLASHCACHE_CONF *pEntry, char *szNew, int cbNew);

// Whether the device of a cache just built fits the caller's buffer of
// cbDev bytes (0: no device wanted). A cache whose device does not fit is
// taken down again (its entry kept), so no device is left that the caller
// was not told of; false (0x0100) then.
bool RoomFor(Library &lib, const char *szNew, size_t cbDev);
// Copies the device into a buffer RoomFor accepted.
void DevOut(const char *szNew, char *szDev, size_t cbDev);

} // namespace flashcache
