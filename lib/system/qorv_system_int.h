// What the mail and notification families share inside: reading a setting
// of the info files, cutting a text at a character boundary, and the short
// host name their messages carry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A key of an info file cut to cbMax bytes: 1 with the value, 0 absent
// (value empty), -1 when the file or the value cannot be read. The reading
// buffer is wiped, as a setting may be a password.
int SystemIInfoValue(const char *szFile, const char *szKey, size_t cbMax, std::string *pValue);
// The length of the longest start of text of at most cbMax bytes that ends
// on a UTF-8 character boundary.
size_t SystemIUtf8Fit(std::string_view text, size_t cbMax);
// The host name up to its first blank, dot or tab ("" when unknown).
std::string SystemIShortHostName();
