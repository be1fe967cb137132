// What several updater tests of this folder share: the unit's paths they lay
// out, the files a run leaves for the user interface, its syslog lines, and
// image bytes that do not repeat.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "updater.h"

// The data volume and the patch folder on it, where the updater runs from.
inline const std::string kVolume = "/volume1";
inline const std::string kPatch = "/volume1/upd@te";
// A patch folder outside any volume, for the cases that only plan or flash.
inline const char *const kScratchPatch = "/tmp/patch";
// Where a run mounts the boot partition.
inline const char *const kBootMount = "/tmp/bootmnt";
// The erase block of the stand-in flash.
inline constexpr unsigned kErase = 4096;

// The progress line as readers take it: up to the second colon.
inline std::string Progress()
{
    std::string text = fixture::ReadFile(SZF_UPDATE_PROGRESS);
    return text.substr(0, text.find(':', text.find(':') + 1));
}

inline std::string Message()
{
    return fixture::Exists(SZF_UPDATE_MESSAGE) ? fixture::ReadFile(SZF_UPDATE_MESSAGE) : "";
}

// Whether a syslog line from the mark on holds the text.
inline bool LoggedSince(size_t mark, const std::string &text)
{
    std::vector<std::string> lines = fixture::SyslogLines();
    for (size_t i = mark; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

inline std::string Random(size_t cb, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(cb, '\0');
    for (char &c : s) {
        c = static_cast<char>(gen());
    }
    return s;
}
