// Shared by the version family: reading one value of a version file whole,
// and the decimal numbers it holds.
#pragma once

#include <cstdint>
#include <string>

// True with the trimmed value when the key has a line with a value.
bool VersionReadKey(const std::string &szFile, const char *szKey, std::string &szValue);
// The leading decimal number of a text (0 when it has none), kept within
// the type's range, so a corrupt file can never wrap a version around.
int VersionToInt(const std::string &szText);
int64_t VersionToInt64(const std::string &szText);
// The release as one number: major * 100 + minor % 100 (4.1 is 401).
int VersionNumber(int major, int minor);
