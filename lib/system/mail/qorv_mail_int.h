// What the mail family shares: releasing a message record that never
// reached the SMTP library, and the test of a setting left empty. Settings
// reads, character-boundary cuts and the host name come from the area's
// helpers, shared with the notifications.
#pragma once

#include "../qorv_system_int.h"
#include "qorv_smtp.h"

// Frees every text and node of a record filled here and clears it, as the
// library's free function would.
void MailISmtpRelease(QORVSMTP *pstSMTP);
// Whether a setting or address is missing or empty: the settings give ""
// for a key left out, the caller may give null.
bool MailIEmpty(const char *sz);
