// What the push family shares: settings reads into texts, the JSON text of
// an event's content, and the account registration both account kinds use.
#pragma once

#include <string>

#include "qlib_szhash.h"
#include "qlib_szlist.h"

// A key of a key=value file (at most cbMax - 1 bytes, a longer value cut):
// 1 found, 0 absent, -1 the file unreadable.
int PushIKeyGet(const char *szFile, const char *szKey, int cbMax, std::string *pValue);
// True when the key of "/etc/qorvinfo.conf" is exactly "yes".
bool PushIInfoIsYes(const char *szKey);
// Sets a state key of "/etc/qorvinfo.conf" under the info lock; logs a
// failure. 0, or -1.
int PushIStateSet(const char *szKey, const char *szValue);

// A JSON string's content for a text: '"', '\' and control characters
// escaped.
std::string PushIJsonEscape(const std::string &text);
// The member name of a macro: its key without the first character and
// without everything from its last '%' ("%CLIENT_IP%" is "CLIENT_IP").
std::string PushIMacroMember(const std::string &key);
// Appends "name":"value" members (or, with blNested, the pairs as
// members of a nested object) of every key of the hash in its key order.
// 0, or -1 (0x2000 a key without value, 0x0100 the list).
int PushIAppendMembers(PQLIBSZHASH psh, bool blMacros, std::string *pJson);

// Registers (szAccount set) or cancels an account of a kind ("msn",
// "skype") at "im.php". 0, or -1.
int PushIUpdateAccount(const char *szKind, const char *szAccount, const char *szCategory, char *szReply, int cbReply);

// The reply of a transfer: the first line of the body that is more than a
// line end, with its line end, cut to cbReply - 1 bytes. 0, or -1 when the
// body has none.
int PushIReplyLine(const char *szBody, char *szReply, int cbReply);
// The verdict of a status line ("HTTP/1.1 200 OK"): 0 when its second word
// (split at blanks, tabs, carriage returns and line feeds) is "200", -1 for
// another code, -2 when it has fewer than two words.
int PushIStatusJudge(const char *szStatusLine);
