// What the mail family shares: reading a setting of the info files, cutting
// a text at a character boundary, and releasing a message record that never
// reached the SMTP library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qorv_smtp.h"

// A key of an info file cut to cbMax bytes: 1 with the value, 0 absent
// (value empty), -1 when the file or the value cannot be read.
int MailIInfoValue(const char *szFile, const char *szKey, size_t cbMax, std::string *pValue);
// The length of the longest start of text of at most cbMax bytes that ends
// on a UTF-8 character boundary.
size_t MailIUtf8Fit(std::string_view text, size_t cbMax);
// Frees every text and node of a record filled here and clears it, as the
// library's free function would.
void MailISmtpRelease(QORVSMTP *pstSMTP);
// The host name up to its first blank, dot or tab.
std::string MailIShortHostName();
