// A stand-in for the SMTP client library "/lib/libqorvsmtp.so", which is
// not part of the system: it records every message record it is handed in
// "/run/qorvsmtp/sent" instead of talking to a server, and reports the text
// of "/run/qorvsmtp/fail", when that file exists, through the error
// callback. "/run/qorvsmtp/nobase64" makes its encoder fail. Each record is
// a block of "<field>\t<hex of the bytes>" lines ending with "end".
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorv_smtp.h"

namespace
{

// Every file the recorder reads or writes lives here; the folder is created when the first message
// is recorded.
const char *const kDir = "/run/qorvsmtp";

// Each byte becomes two lowercase hex digits, so tabs, newlines and other bytes in a value cannot
// break the line format: "A\n" gives "410a"; a null pointer gives an empty string.
std::string Hex(const char *sz)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char *p = sz; p && *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A null value is written as a tab, a "-" and no digits, which tells it apart from an empty
// string, written as a bare tab.
void Field(std::string *pOut, const char *szName, const char *szValue)
{
    *pOut += szName;
    *pOut += szValue ? "\t" : "\t-";
    *pOut += Hex(szValue);
    *pOut += "\n";
}

// *pExists reports whether the file could be opened, even when it is empty, so an empty fail file
// still counts as a failure.
std::string ReadFile(const std::string &path, bool *pExists)
{
    std::string text;
    FILE *fp = fopen(path.c_str(), "re");
    *pExists = fp != nullptr;
    if (!fp) {
        return text;
    }
    char buf[4096];
    size_t cb;
    while ((cb = fread(buf, 1, sizeof(buf), fp)) > 0) {
        text.append(buf, cb);
    }
    fclose(fp);
    return text;
}

bool AllZero(const void *p, size_t cb)
{
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < cb; ++i) {
        if (b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

int QORVSMTPSendEmail(QORVSMTP *pstSMTP, PFN_QORV_SMTP_ERROR pfnErrorCallback)
{
    std::string out;
    Field(&out, "server", pstSMTP->szServer);
    Field(&out, "port", std::to_string(pstSMTP->iPort).c_str());
    Field(&out, "auth", std::to_string(pstSMTP->iAuth).c_str());
    Field(&out, "user", pstSMTP->szUser);
    Field(&out, "password", pstSMTP->szPassword);
    Field(&out, "tls", std::to_string(pstSMTP->iTLS).c_str());
    for (QORVSMTPADDR *p = pstSMTP->pTo; p; p = p->pNext) {
        Field(&out, "to", p->szAddr);
        Field(&out, "toname", p->szName);
    }
    if (pstSMTP->pFrom) {
        Field(&out, "fromname", pstSMTP->pFrom->szName);
        Field(&out, "from", pstSMTP->pFrom->szAddr);
        Field(&out, "fromnext", pstSMTP->pFrom->pNext ? "set" : nullptr);
    }
    Field(&out, "subject", pstSMTP->szSubject);
    Field(&out, "body", pstSMTP->szBody);
    Field(&out, "headers", pstSMTP->szExtraHeaders);
    // Records only whether the reserved areas are all zero, not their contents.
    bool zero = AllZero(pstSMTP->rgpUnused1, sizeof(pstSMTP->rgpUnused1)) &&
                AllZero(pstSMTP->rgpUnused2, sizeof(pstSMTP->rgpUnused2));
    Field(&out, "unused", zero ? "zero" : "set");
    out += "end\n";

    mkdir(kDir, 0755);
    std::string path = std::string(kDir) + "/sent";
    // O_APPEND and an exclusive flock keep records from several senders whole; a failed open or
    // write is ignored and the send goes on.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        flock(fd, LOCK_EX);
        ssize_t cb = write(fd, out.data(), out.size());
        (void)cb;
        close(fd);
    }
    bool fail = false;
    // The fail file only counts when a callback is given: without one the send returns 0 even
    // while the file exists.
    std::string text = ReadFile(std::string(kDir) + "/fail", &fail);
    if (fail && pfnErrorCallback) {
        pfnErrorCallback(text.c_str());
        return -1;
    }
    return 0;
}

// Frees each recipient and the sender with their strings, then nulls every pointer, so a second
// call frees nothing twice; the reserved areas are left untouched.
void QORVSMTPFreeQORVSMTP(QORVSMTP *pstSMTP)
{
    for (QORVSMTPADDR *p = pstSMTP->pTo; p;) {
        QORVSMTPADDR *pNext = p->pNext;
        free(p->szName);
        free(p->szAddr);
        free(p);
        p = pNext;
    }
    if (pstSMTP->pFrom) {
        free(pstSMTP->pFrom->szName);
        free(pstSMTP->pFrom->szAddr);
        free(pstSMTP->pFrom);
    }
    free(pstSMTP->szServer);
    free(pstSMTP->szUser);
    free(pstSMTP->szPassword);
    free(pstSMTP->szSubject);
    free(pstSMTP->szBody);
    free(pstSMTP->szExtraHeaders);
    pstSMTP->pTo = nullptr;
    pstSMTP->pFrom = nullptr;
    pstSMTP->szServer = pstSMTP->szUser = pstSMTP->szPassword = nullptr;
    pstSMTP->szSubject = pstSMTP->szBody = pstSMTP->szExtraHeaders = nullptr;
}

char *SzBase64Encode(const char *szText, int cbText)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The returned pointer points into this static string, so it stays valid only until the next
    // call overwrites it.
    static std::string result;
    if (access("/run/qorvsmtp/nobase64", F_OK) == 0 || !szText || cbText < 0) {
        return nullptr;
    }
    // A zero length leaves the string empty and returns it, not null.
    result.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(szText);
    // Each group of three bytes gives four characters, and a short last group is padded with '=':
    // "Ma" (0x4D, 0x61) gives v = 0x4D6100 and the text "TWE=".
    for (int i = 0; i < cbText; i += 3) {
        unsigned v = p[i] << 16;
        if (i + 1 < cbText) {
            v |= p[i + 1] << 8;
        }
        if (i + 2 < cbText) {
            v |= p[i + 2];
        }
        result += kAlphabet[(v >> 18) & 63];
        result += kAlphabet[(v >> 12) & 63];
        result += i + 1 < cbText ? kAlphabet[(v >> 6) & 63] : '=';
        result += i + 2 < cbText ? kAlphabet[v & 63] : '=';
    }
    return result.data();
}

} // extern "C"
