// The recording stand-in of the SMTP client library and what it recorded.
#include "fixture_mail.h"

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "fixture.h"

namespace fixture
{

namespace
{

std::string Unhex(const std::string &hex)
{
    std::string out;
    // Two hex digits per byte: "6869" gives "hi"; an odd last digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

} // namespace

void InstallSmtpLibrary()
{
    WriteFile("/lib/libqorvsmtp.so", ReadFile(QORV_SMTP_RECORDER_PATH), 0755);
}

std::vector<SentMail> SentMails()
{
    std::vector<SentMail> mails;
    // Before the library has recorded anything the file is absent and the list is empty.
    if (!Exists("/run/qorvsmtp/sent")) {
        return mails;
    }
    std::istringstream in(ReadFile("/run/qorvsmtp/sent"));
    std::string line;
    // Fields build up one mail until an "end" line; trailing fields with no "end" after them are
    // not returned.
    SentMail mail;
    while (std::getline(in, line)) {
        if (line == "end") {
            mails.push_back(mail);
            mail = SentMail();
            continue;
        }
        size_t tab = line.find('\t');
        std::string name = line.substr(0, tab);
        // A line without a tab gets an empty raw value.
        std::string raw = tab == std::string::npos ? "" : line.substr(tab + 1);
        // "-" marks a null field; other values are hex, so they can hold tabs and line breaks.
        std::string value = raw == "-" ? "(null)" : Unhex(raw);
        if (name == "server") {
            mail.server = value;
        } else if (name == "port") {
            mail.port = std::stoi(value);
        } else if (name == "auth") {
            mail.auth = std::stoi(value);
        } else if (name == "user") {
            mail.user = value;
        } else if (name == "password") {
            mail.password = value;
        } else if (name == "tls") {
            mail.tls = std::stoi(value);
        } else if (name == "to") {
            // Every "to" line adds one recipient, keeping their order.
            mail.to.push_back(value);
        } else if (name == "fromname") {
            mail.fromName = value;
        } else if (name == "from") {
            mail.from = value;
        } else if (name == "subject") {
            mail.subject = value;
        } else if (name == "body") {
            mail.body = value;
        } else if (name == "headers") {
            mail.headers = value;
        } else if (name == "unused") {
            mail.unusedZero = value == "zero";
        }
    }
    return mails;
}

std::vector<SentMail> WaitForSentMails(size_t count, int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<SentMail> mails = SentMails();
    // Re-reads the whole file every 20 ms; at the deadline it returns what it has, which can be
    // fewer than count.
    while (mails.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mails = SentMails();
    }
    return mails;
}

void SmtpFailWith(const std::string &text)
{
    WriteFile("/run/qorvsmtp/fail", text);
}

void SmtpBase64Fails()
{
    WriteFile("/run/qorvsmtp/nobase64", "");
}

std::string Base64Decode(const std::string &text)
{
    // Each character adds 6 bits to v; once 8 or more are held the top byte goes out. "aGk=" gives
    // 26, 6, 36, so bytes 0x68 and 0x69, "hi", and '=' stops it.
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        size_t i = kAlphabet.find(c);
        // Characters outside the alphabet, such as line breaks, are skipped.
        if (i == std::string::npos) {
            continue;
        }
        // Only v's low bits are ever read, so bits shifted past its width do not matter.
        v = (v << 6) | static_cast<unsigned>(i);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace fixture
