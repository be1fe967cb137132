// Mail (tests/support/fixture_mail.cpp): the recording stand-in of the SMTP
// client library, installed at "/lib/libqorvsmtp.so", and the message
// records it was handed.
#pragma once

#include <string>
#include <vector>

namespace fixture
{

// Installs the stand-in library (it records every message in
// "/run/qorvsmtp/sent").
void InstallSmtpLibrary();

// One message record as the library received it; a field the record left
// null reads as "(null)".
struct SentMail {
    std::string server;
    int port = 0;
    int auth = 0;
    std::string user;
    std::string password;
    int tls = 0;
    std::vector<std::string> to; // the recipient list in its order
    std::string fromName;
    std::string from;
    std::string subject;
    std::string body;
    std::string headers;
    bool unusedZero = false; // the record's unused words were left zero
};
std::vector<SentMail> SentMails();
// Waits up to `seconds` until at least `count` mails were handed over.
std::vector<SentMail> WaitForSentMails(size_t count, int seconds);

// From now on the library reports `text` through the error callback after
// recording a message.
void SmtpFailWith(const std::string &text);
// From now on its Base64 encoder fails.
void SmtpBase64Fails();

// Standard Base64 decoding (for the encoded subject).
std::string Base64Decode(const std::string &text);

} // namespace fixture
