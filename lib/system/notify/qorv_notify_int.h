// What the notification templates share: finding a tagged section of a
// template file, the work file a reader builds the text in, the system
// macros' values and their replacement in a file, and copying a text into
// a caller's buffer.
#pragma once

#include <syslog.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../qorv_system_int.h"
#include "qlib_guard.h"
#include "qlib_szhash.h"

// The caller's hash handle, or a new one of the reader's own (512 bytes)
// when the caller passed none; null when that cannot be made.
PQLIBSZHASH *NotifyIMacroHash(PQLIBSZHASH *ppshMacros, SzHashOwner *pOwn);

// Calls fnLine with every line (its line end included) of the first section
// of the tag, after the header; fnLine returning false stops the copy as a
// failure. 1 when the section was found and copied, 0 when it was not
// found, -1 when fnLine failed or reading failed.
int NotifyISectionRead(FILE *fp, const char *szTag, const std::function<bool(std::string_view)> &fnLine);

// A work file made exclusively in "/tmp" (never through a planted name),
// removed when the reader is done with it.
struct NotifyIWorkFile {
    std::string path;
    FILE *fp = nullptr;
    NotifyIWorkFile() = default;
    NotifyIWorkFile(const NotifyIWorkFile &) = delete;
    NotifyIWorkFile &operator=(const NotifyIWorkFile &) = delete;
    ~NotifyIWorkFile();
    // Creates "<szPrefix>XXXXXX" open for writing. False with errno set.
    bool Create(const char *szPrefix);
    // Flushes and closes the stream (the file stays). False on a failure.
    bool Close();
};

// How reading a whole work file went.
enum class NotifyIRead { Ok, Open, Stat, Memory, Short };
// Reads the whole file. On a failure *pWhy holds the line the reader logs
// (with the cause as errno gave it), in its own log form.
NotifyIRead NotifyIFileRead(const char *szPath, std::string *pText, std::string *pWhy);

// Copies the text into a buffer of cbBuf bytes, cut at a UTF-8 character
// boundary when it does not fit: a subject or body is shown to a person,
// and a shortened message still says what happened where none would not.
void NotifyICopyOut(std::string_view text, char *szBuf, int cbBuf);
// The text without its trailing bytes of szBlanks.
std::string_view NotifyITrimEnd(std::string_view text, std::string_view blanks);

// Sets the six system macros, mail values (blMail) or SMS values. 0, or -1.
int NotifyISystemMacrosSet(PQLIBSZHASH *ppsh, bool blMail);
// Replaces every macro of the hash in the file. 0, -1 (a key without a
// value or a failed replacement), or -2 when the key list cannot be made.
int NotifyIMacrosReplace(const char *szFile, PQLIBSZHASH psh);

// Adds the mail's system macros to the hash and replaces every macro of
// the hash in the file. 0, or -1.
int MailIConvertMacros(const char *szFile, PQLIBSZHASH *ppshMacros);
// The same with the SMS values, then every blank becomes szSepChar and
// every line end goes, so the file holds one line. 0, or -1.
int SmsIConvertMacros(const char *szFile, PQLIBSZHASH *ppshMacros, const char *szSepChar);

// The mail reader's log form, the function's name and line in front
// ("%s (%d) "): readers of the log know the mail lines by it, so they do
// not take QLIB_LOGERR's file and line.
#define NOTIFY_LOG_FN(fmt, ...) syslog(LOG_ERR, "%s (%d) " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
