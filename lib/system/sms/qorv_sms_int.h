// What the SMS family shares: reading a section's keys into heap texts,
// the flock and rewrite of the rate-limit time files, the URL building
// (percent-encoding and field replacement) and the info-file reads.
#pragma once

#include <ctime>
#include <string>

#include "qlib_szhash.h"

// Reads a section of the SMS configuration (the settings', or a
// provider's) into the hash. 0, or -1: a read failure (logged), an absent
// or empty section (0x2200).
int SmsIReadSection(const char *szSection, PQLIBSZHASH *ppsh, bool blProvider);
// A heap copy of a key's value into *pszOut. 0, or -1 (0x2000 logged as a
// missing key, 0x0200).
int SmsIKeyCopy(PQLIBSZHASH psh, const char *szKey, char **pszOut);
// strdup that sets 0x0200 on failure; null for a null text.
char *SmsIStrDup(const char *sz);

// flock(LOCK_EX | LOCK_NB) with up to 150 tries 10 ms apart. True when held.
bool SmsILockFile(int fd);
// Replaces the content of a locked time file with the time as "%ld". 0, or -1.
int SmsIWriteTime(int fd, time_t tTime);

// Percent-encoding of every byte but the unreserved ones (letters, digits,
// "-", ".", "_", "~").
std::string SmsIUrlEncode(const std::string &text);
// The same, keeping every occurrence of szSep as it is: the provider's
// separator stands for a blank in the gateway's own form.
std::string SmsIUrlEncodeKeeping(const std::string &text, const std::string &sep);
// Replaces the first occurrence of szField. False when it is missing.
bool SmsIReplaceField(std::string *pUrl, const char *szField, const std::string &value);

// A key of "/etc/qorvinfo.conf" (at most cbMax - 1 bytes): 1 found, 0
// absent, -1 the file unreadable.
int SmsIInfoGet(const char *szKey, int cbMax, std::string *pValue);
