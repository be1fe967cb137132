// What the FTP family shares: reading the settings keys, the line rules of
// the chroot list and of "/etc/hosts.deny", and the rewrite of the chroot
// list through a temporary file.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qlib_guard.h"
#include "qlib_szlist.h"

// Reads a key of "/etc/qorvinfo.conf" into at most cbBuf - 1 bytes. 1 with
// the value, 0 when the key is absent (value empty), -1 when the file or
// the value cannot be read.
int FtpIInfoGet(const char *szKey, int cbBuf, std::string *pValue);
// True for "yes" in any case.
bool FtpIIsYes(std::string_view value);
// A decimal setting; an empty or unreadable value is 0.
int FtpIDecimal(const std::string &value);

// Reads the next whole line (line feed removed, and whether it had one);
// false at the end or on a read error (ferror tells them apart).
bool FtpIReadLine(FILE *fp, std::string *pLine, bool *pblNewline = nullptr);

// The user name of a chroot list line, or false for a comment ("#" first)
// or an empty line.
bool FtpIChrootName(std::string_view line, std::string *pName);

// The address a "/etc/hosts.deny" line denies: its second ':' field,
// trimmed. False for a comment (a line beginning with "#" once trimmed), an
// empty line, or a line without a second field.
bool FtpIDenyLineField(std::string_view line, std::string *pField);

// Rewrites the chroot list: every name of the old file (open as fpOld, or
// null when there is none) for which keep() says so, then the extra names.
// Synced, given the old file's mode (0644 for a new file) and renamed over
// it; a failure removes the temporary file. 0, or -1 with 0x2700, 0x0900,
// 0x0B00 or 0x2800.
int FtpIChrootRewrite(FILE *fpOld, const std::function<bool(const std::string &)> &keep, PQLIBSZLIST pslExtra);
